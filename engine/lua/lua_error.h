#pragma once
// A failure on the script side as the host sees it: a script error, a chunk that does not load,
// a callback whose environment is gone. Carries the message and the script's stack trace.

#include <stdexcept>
#include <string>

#include "engine/core/traced_error.h"

namespace nuvo {

class LuaError : public std::runtime_error, public TracedError {
 public:
  explicit LuaError(const std::string& message, std::string traceback = {}, bool stoppedByWatchdog = false);

  // The error message as the script raised it ("chunk:3: attempt to call a nil value").
  const char* Message() const noexcept { return what(); }
  // "stack traceback:\n\t..." for errors raised while running; empty for load errors.
  const std::string& Traceback() const noexcept { return traceback_; }
  const std::string& Trace() const noexcept override { return traceback_; }
  // The script was stopped because it ran past the time limit without returning (lua_limits.h).
  bool StoppedByWatchdog() const noexcept { return stoppedByWatchdog_; }

 private:
  std::string traceback_;
  bool stoppedByWatchdog_ = false;
};

}  // namespace nuvo
