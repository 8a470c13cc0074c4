#pragma once
// The whole surface scripts see. RegisterScriptApi registers the script types of the modules every
// environment needs (ScriptApiModules: the engine's, the framework's and the Lua host's own) and
// then the registrations other parts of the host added, so that parts built on the Lua host (the
// launcher, the platform services: the host's module list, app/host_modules.h) add their classes
// without the Lua host depending on them.

#include <functional>

#include "engine/core/module_list.h"

// The modules whose script types every environment needs, in their levels: the engine's values
// and objects; rendering, UI controls, assets, the scripts' storage, tweens, HTTP, animation and
// sound; the framework; the Lua host.
nuvo::ModuleList ScriptApiModules();

// Registers everything once per process; later calls do nothing. LumoManager::InitLuaEnv calls it
// before it creates an environment; the runner may call it earlier. Main thread only.
void RegisterScriptApi();

class ScriptApi {
 public:
  using Registrar = std::function<void()>;

  // Adds a registration for RegisterScriptApi to run after the modules' own, in the order added.
  // Added after RegisterScriptApi has run, it runs at once. A module list's RegisterScriptTypes
  // is one (it registers each module's types once per process, however often it runs).
  static void AddRegistrar(Registrar registrar);
  // True once RegisterScriptApi has run.
  static bool Registered();
};
