/*
 * Copies the message into std::runtime_error and moves the traceback into the exception's own
 * string.
 */
#include "engine/lua/lua_error.h"

#include <utility>

namespace nuvo {

LuaError::LuaError(const std::string& message, std::string traceback, bool stoppedByWatchdog)
    : std::runtime_error(message), traceback_(std::move(traceback)), stoppedByWatchdog_(stoppedByWatchdog) {}

}  // namespace nuvo
