/*
 * Collects immediate-mode labels in one shared state, set up on first use and emptied by each
 * BeginPass.
 */
#include "engine/ui/gui.h"

#include <vector>

#include "engine/core/frame_hooks.h"
#include "engine/ui/ui_drawing.h"

namespace nuvo {
namespace {

struct PassState {
  std::vector<GUILabel> labels;
  Color color;
  unsigned pass = 0;
  bool hooked = false;
};

PassState& State() {
  static PassState state;
  // The frame loop begins a pass before the drawing pass of every frame, once anyone draws.
  if (!state.hooked) {
    // Set before the hooks are added, as BeginPass itself comes back through State().
    state.hooked = true;
    FrameHooks::Add(FramePhase::Render, [] { GUI::BeginPass(); });
    UiDrawing::Install();
  }
  return state;
}

}  // namespace

void GUI::Label(const Rect& position, std::string_view text, const GUIStyle& style) {
  PassState& s = State();
  // Stores its own copy of the text and the current colour, so a later SetColor does not alter
  // this label.
  s.labels.push_back({position, std::string(text), style, s.color});
}

void GUI::Label(const Rect& position, std::string_view text) { Label(position, text, GUIStyle{}); }

const Color& GUI::GetColor() { return State().color; }

void GUI::SetColor(const Color& color) { State().color = color; }

void GUI::BeginPass() {
  PassState& s = State();
  // Ends the validity of spans handed out earlier by Labels().
  s.labels.clear();
  s.color = Color{};
  ++s.pass;
}

std::span<const GUILabel> GUI::Labels() { return State().labels; }

unsigned GUI::PassNumber() { return State().pass; }

}  // namespace nuvo
