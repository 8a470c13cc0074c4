#pragma once
// Script registrations of the engine's own types (Object, GameObject, Component, Behaviour,
// Time, Log, Application, SceneManager, the waits of step routines, LuaEnv). Call once at start,
// before or after environments are created; calling again does nothing.

namespace nuvo {

void RegisterEngineTypesForLua();

}  // namespace nuvo
