#pragma once
// Script registrations of the engine's own types (Object, GameObject, Component, Behaviour,
// Time, Log, Application, SceneManager, the waits of step routines, LuaEnv). Call once at start,
// before the first environment opens; calling again does nothing. The base classes register
// themselves when a derived class names them (RegisterForLua in lua_class.h).

namespace nuvo {

void RegisterEngineTypesForLua();

}  // namespace nuvo
