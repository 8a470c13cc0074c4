#pragma once
// Script registrations of the engine's own types (Object, GameObject, Component, Behaviour,
// Time, Log, Application, SceneManager, the waits of step routines, LuaEnv), with the value types.
// The engine's module (register_lua.h) runs it once per process, before the first environment
// opens. A base class registers itself when a derived class registered earlier names it
// (RegisterForLua in lua_class.h).

namespace nuvo {

void RegisterEngineTypesForLua();

}  // namespace nuvo
