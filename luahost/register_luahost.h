#pragma once
// The luahost module (engine/core/module.h). The Lua host: the LuaBehaviour and Coroutine_Runner
// document types, and LumoManager, LuaBehaviour and Coroutine_Runner for scripts.

#include "engine/core/module.h"

nuvo::Module LuaHostModule();
