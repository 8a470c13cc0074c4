#pragma once
// Key actions waiting for what takes keys (the web views): presses and releases from the window's
// key events or from the headless input script's "key" lines. Key codes are X keysyms: printable
// ASCII characters are their own codes ("65" is 'A'), the back key (Escape on a desktop) is kBack.

#include <cstdint>
#include <vector>

namespace nuvo {

struct KeyAction {
  int code = 0;
  bool down = true;
};

class KeyInput {
 public:
  static constexpr int kBack = 0xff1b;  // the phone's back key; Escape on a desktop
  // Keys nobody takes are dropped past this many, oldest first.
  static constexpr std::size_t kMaxPending = 256;

  static void Push(const KeyAction& action);
  // An action for a later frame (Time::FrameCount()); it joins the queue when that frame is taken.
  static void Schedule(std::int64_t frame, const KeyAction& action);
  // Everything pushed since the last call and everything scheduled up to this frame, in order.
  static std::vector<KeyAction> Take();
  static void Clear();
  // The key code of an SDL key (SDL_Keycode), or 0 for a key the host does not pass on.
  static int FromSdlKey(std::int32_t sdlKey);
};

}  // namespace nuvo
