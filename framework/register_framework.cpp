/*
 * Builds the module descriptor whose scriptTypes callback registers the framework's script
 * classes; building it registers nothing, which waits until the callback is run.
 */
#include "framework/register_framework.h"

#include "framework/framework_lua.h"

namespace Zel_Framework {

nuvo::Module FrameworkModule() {
  nuvo::Module module{"framework", nuvo::ModuleLevel::Host, {}, {}};
  module.scriptTypes = [] {
    RegisterResourceManagerLua();
    RegisterManifestLua();
    RegisterGameUtilityLua();
    RegisterAssetBundleUtilityLua();
    RegisterGameConfigLua();
    RegisterWWWManagerLua();
    RegisterDownloadVersionFileLua();
    RegisterMD5DataLua();
  };
  return module;
}

}  // namespace Zel_Framework
