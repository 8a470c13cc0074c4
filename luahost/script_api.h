#pragma once
// The whole surface scripts see: RegisterScriptApi registers every host class scripts can reach
// (the engine's types, the asset and HTTP types, the framework, the Lua host) and then the
// registrars other parts of the host added, so that parts built on the Lua host (the launcher, the
// platform services) add their classes without the Lua host depending on them.

#include <functional>

// Registers everything once per process; later calls do nothing. LumoManager::InitLuaEnv calls it
// before it creates an environment; the runner may call it earlier. Main thread only.
void RegisterScriptApi();

class ScriptApi {
 public:
  using Registrar = std::function<void()>;

  // Adds a registration for RegisterScriptApi to run after the host's own, in the order added.
  // Added after RegisterScriptApi has run, it runs at once. A registrar should register its
  // classes once per process (calling it twice must do no harm).
  static void AddRegistrar(Registrar registrar);
  // True once RegisterScriptApi has run.
  static bool Registered();
};
