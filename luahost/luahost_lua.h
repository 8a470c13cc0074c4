#pragma once
// Script registrations of the Lua host's classes. Each call registers its class once per process
// (later calls do nothing). RegisterScriptApi (script_api.h) calls them in the right order, after
// the engine types they derive from.

namespace Zel_Framework {

// Zel_Framework.LumoManager.
void RegisterLumoManagerLua();

}  // namespace Zel_Framework

// LuaBehaviour with its fields, and the records Injection, InjectionString and InjectionFloat.
void RegisterLuaBehaviourLua();
// Coroutine_Runner.
void RegisterCoroutineRunnerLua();
