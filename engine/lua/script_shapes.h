#pragma once
// Two host shapes scripts name directly. `IntList` makes host arrays of 32-bit integers (the
// binding's std::vector<std::int32_t>): `IntList.New()` or `IntList.New({1, 2, 3})`. `TextCallback`
// holds a one-text callback (std::function<void(std::string)>): `TextCallback(function(s) ... end)`
// wraps a script function the way a host member taking that shape does, and `Invoke(text)` calls it.

#include <functional>
#include <string>
#include <utility>

namespace nuvo {

struct IntList {};

struct TextCallback {
  TextCallback() = default;
  explicit TextCallback(std::function<void(std::string)> f) : function(std::move(f)) {}
  void Invoke(const std::string& text) const {
    if (function) function(text);
  }
  std::function<void(std::string)> function;
};

}  // namespace nuvo
