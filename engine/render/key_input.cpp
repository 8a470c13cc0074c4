#include "engine/render/key_input.h"

#include <deque>
#include <utility>

#include "engine/core/time.h"

namespace nuvo {
namespace {

struct Queues {
  std::deque<KeyAction> now;
  std::deque<std::pair<std::int64_t, KeyAction>> later;  // in frame order
};

Queues& State() {
  static Queues queues;
  return queues;
}

}  // namespace

void KeyInput::Push(const KeyAction& action) {
  auto& now = State().now;
  now.push_back(action);
  while (now.size() > kMaxPending) now.pop_front();
}

void KeyInput::Schedule(std::int64_t frame, const KeyAction& action) {
  auto& later = State().later;
  auto at = later.end();
  while (at != later.begin() && std::prev(at)->first > frame) --at;
  later.insert(at, {frame, action});
}

std::vector<KeyAction> KeyInput::Take() {
  Queues& q = State();
  std::vector<KeyAction> out;
  while (!q.later.empty() && q.later.front().first <= Time::FrameCount()) {
    out.push_back(q.later.front().second);
    q.later.pop_front();
  }
  out.insert(out.end(), q.now.begin(), q.now.end());
  q.now.clear();
  return out;
}

void KeyInput::Clear() {
  State().now.clear();
  State().later.clear();
}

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
