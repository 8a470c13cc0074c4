/*
 * Builds the assets module, whose scriptTypes callback registers the Lua classes when it is
 * called; building the module registers nothing by itself.
 */
#include "engine/assets/register_assets.h"

#include "engine/assets/assets_lua.h"

namespace nuvo {

Module AssetsModule() {
  Module module{"assets", ModuleLevel::Scene, {}, {}};
  module.scriptTypes = [] {
    RegisterAssetBundleLua();
    RegisterTextAssetLua();
    RegisterResourcesLua();
    RegisterTexture2DLua();
    RegisterSpriteLua();  // after Texture2D, which it hands out
    RegisterShaderLua();
    RegisterMaterialLua();
  };
  return module;
}

}  // namespace nuvo
