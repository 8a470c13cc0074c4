#include "engine/lua/lua_error.h"

#include <utility>

namespace nuvo {

LuaError::LuaError(const std::string& message, std::string traceback)
    : std::runtime_error(message), traceback_(std::move(traceback)) {}

}  // namespace nuvo
