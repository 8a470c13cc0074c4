#pragma once
// A script of timed pointer actions for headless runs (the runner's `--input` file), one per line:
//
//     # frame  action  x    y    [button]
//     30       down    960  540
//     31       move    980  540
//     32       up      980  540
//     40       key     back
//     41       key     65
//
// At the start of frame N (counted from 1), the actions of that frame go to the event system in file
// order. Positions are screen pixels from the top-left corner, as in a screenshot; the button is
// left (default), right or middle. A "key" line presses and releases a key that frame: "back" (the
// phone's back key) or a key code (KeyInput's codes: 65 is 'A'). Blank lines and lines starting
// with # are skipped.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/key_input.h"
#include "engine/render/pointer_input.h"

namespace nuvo {

class PointerScript {
 public:
  struct Step {
    std::int64_t frame = 0;
    PointerAction action;
    bool isKey = false;  // a key press and release instead of the pointer action
    KeyAction key;
  };

  // None, with `error` naming the line and what is wrong, when the text is malformed.
  static std::optional<PointerScript> Parse(std::string_view text, std::string* error);
  static std::optional<PointerScript> Load(const std::string& path, std::string* error);

  const std::vector<Step>& Steps() const { return steps_; }
  // Hands the steps to the pointer input, each for its frame.
  void Schedule() const;

 private:
  std::vector<Step> steps_;
};

}  // namespace nuvo
