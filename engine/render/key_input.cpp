#include "engine/render/key_input.h"

#include "engine/render/timed_queue.h"

namespace nuvo {
namespace {

TimedQueue<KeyAction>& Queue() {
  static TimedQueue<KeyAction> queue(KeyInput::kMaxPending);
  return queue;
}

}  // namespace

void KeyInput::Push(const KeyAction& action) { Queue().Push(action); }
void KeyInput::Schedule(std::int64_t frame, const KeyAction& action) { Queue().Schedule(frame, action); }
std::vector<KeyAction> KeyInput::Take() { return Queue().Take(); }
void KeyInput::Clear() { Queue().Clear(); }

int KeyInput::FromSdlKey(std::int32_t sdlKey) {
  // SDL's codes of printable keys are their (lower-case) characters, as are the keysyms.
  if (sdlKey >= 0x20 && sdlKey < 0x7f) return sdlKey;
  switch (sdlKey) {
    case 0x1b: return kBack;   // Escape
    case 0x0d: return 0xff0d;  // Return
    case 0x08: return 0xff08;  // BackSpace
    case 0x09: return 0xff09;  // Tab
    case 0x7f: return 0xffff;  // Delete
    case 0x40000050: return 0xff51;  // Left
    case 0x40000052: return 0xff52;  // Up
    case 0x4000004f: return 0xff53;  // Right
    case 0x40000051: return 0xff54;  // Down
    default: return 0;
  }
}

}  // namespace nuvo
