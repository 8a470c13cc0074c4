#pragma once
// The lua module (engine/core/module.h). The engine's own script types: the values, Object,
// GameObject, Component, Behaviour, Transform, time, log, application, scenes, the waits of step
// routines and LuaEnv.

#include "engine/core/module.h"

namespace nuvo {

Module LuaModule();

}  // namespace nuvo
