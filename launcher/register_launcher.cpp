/*
 * Packs the launcher's two registrations into a host-level module as callbacks; the first holds
 * `update` by reference and shares ownership of `screen`.
 */
#include "launcher/register_launcher.h"

#include <utility>

#include "launcher/launch_lua.h"
#include "launcher/launcher_component_types.h"

nuvo::Module LauncherModule(const nuvo::UpdateConfig& update, std::shared_ptr<PatchScreen> screen) {
  nuvo::Module module{"launcher", nuvo::ModuleLevel::Host, {}, {}};
  module.documentTypes = [&update, screen = std::move(screen)] { RegisterLauncherComponentTypes(update, screen); };
  module.scriptTypes = [] { RegisterLaunchLua(); };
  return module;
}
