#pragma once
// One folder's registrations: the component types scene documents name and the classes scripts
// see. Each folder that has either holds one register_<folder>.cpp making its Module; the host's
// module list (app/host_modules.h) names them all, and ModuleList runs them level by level.

#include <functional>
#include <string>

namespace nuvo {

// The levels modules register at, lowest first. What a level registers may use what every lower
// level registered (a script class's base, the types its members take), never the other way.
enum class ModuleLevel {
  Core,   // the engine's own values and objects: vectors, Object, GameObject, Component, time, waits
  Scene,  // the engine folders built on them: rendering, UI controls, assets, sound, video, HTTP, tweens
  Host,   // the host's subsystems built on the engine: the framework, the Lua host, the launcher, the
          // platform services, diagnostics, capture and the game's components
};

struct Module {
  std::string name;
  ModuleLevel level = ModuleLevel::Scene;
  // Registers the component types of scene documents. Runs each time a host is set up; a type
  // registered again replaces the earlier one of that name. May be empty.
  std::function<void()> documentTypes;
  // Registers the classes scripts see. Runs once per process, before the first environment opens
  // (the registry of script classes is process-wide). May be empty.
  std::function<void()> scriptTypes;
};

}  // namespace nuvo
