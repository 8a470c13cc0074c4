/*
 * Offers pointer actions and keys to the shown views. TakePointer returns true when a page got the
 * action and false to leave it to the game. Captured remembers which view each pointer was pressed
 * on, so drags and releases reach that page even outside its rectangle.
 */
#include "engine/webview/web_view_input.h"

#include <map>

#include "engine/core/frame_hooks.h"
#include "engine/core/ref.h"
#include "engine/render/key_input.h"
#include "engine/ui/event_system.h"
#include "engine/webview/web_view.h"
#include "engine/webview/web_view_host.h"

namespace nuvo {
namespace {

// The top shown view whose rectangle holds the screen position (pixels from the top-left).
WebView* ViewAt(float x, float y) {
  const std::vector<WebView*> shown = WebViewHost::ShownViews();
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
    const Rect r = (*it)->GetRect();
    // Right and bottom edges are excluded, so two views side by side never both claim the shared
    // edge.
    if (x >= r.x && x < r.XMax() && y >= r.y && y < r.YMax()) return *it;
  }
  return nullptr;
}

// Pointers pressed on a page, by pointer id, until released.
std::map<int, Ref<WebView>>& Captured() {
  static std::map<int, Ref<WebView>> captured;
  return captured;
}

WebPointerKind KindOf(PointerAction::Kind kind) {
  switch (kind) {
    case PointerAction::Kind::Down: return WebPointerKind::Down;
    case PointerAction::Kind::Up: return WebPointerKind::Up;
    case PointerAction::Kind::Move: break;
  }
  return WebPointerKind::Move;
}

bool TakePointer(const PointerAction& action) {
  auto& captured = Captured();
  WebView* view = nullptr;
  if (auto it = captured.find(action.pointerId); it != captured.end()) {
    view = it->second.Get();
    // A view destroyed or hidden during the press loses the pointer, and the action goes to
    // whichever view lies under it now.
    if (view == nullptr || !view->IsShown()) captured.erase(it);
  }
  if (view == nullptr || !view->IsShown()) view = ViewAt(action.x, action.y);
  if (view == nullptr) return false;
  if (action.kind == PointerAction::Kind::Down) captured[action.pointerId] = view;
  // Forgotten only after the view was chosen, so the release still reaches the page that had the
  // press.
  if (action.kind == PointerAction::Kind::Up) captured.erase(action.pointerId);
  view->SendPointer(KindOf(action.kind), action.x, action.y, action.button);
  return true;
}

void TakeKeys() {
  for (const KeyAction& key : KeyInput::Take()) {
    // Asked again for each key, because a listener to the previous one may have hidden or
    // destroyed a view.
    const std::vector<WebView*> shown = WebViewHost::ShownViews();
    if (shown.empty()) continue;
    WebView* top = shown.back();
    if (key.code == KeyInput::kBack) {
      if (key.down) top->RequestClose();
    } else {
      top->SendKey(key.code, key.down);
    }
  }
}

}  // namespace

void WebViewInput::Install() {
  static const bool installed = [] {
    EventSystem::Install();
    EventSystem::AddFilter(&TakePointer);
    FrameHooks::Add(FramePhase::Input, &TakeKeys);
    return true;
  }();
  (void)installed;
}

}  // namespace nuvo
