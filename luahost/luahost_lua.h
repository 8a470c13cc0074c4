#pragma once
// Script registrations of the Lua host's classes, run by the Lua host's module (register_luahost.h)
// after the engine types they derive from.

namespace Zel_Framework {

// Zel_Framework.LumoManager.
void RegisterLumoManagerLua();

}  // namespace Zel_Framework

// LuaBehaviour with its fields, and the records Injection, InjectionString and InjectionFloat.
void RegisterLuaBehaviourLua();
// Coroutine_Runner.
void RegisterCoroutineRunnerLua();
