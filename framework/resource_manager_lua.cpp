// Script registration of Zel_Framework.ResourceManager.

#include <memory>

#include "engine/core/behaviour.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_env.h"
#include "framework/framework_lua.h"
#include "framework/resource_manager.h"

namespace Zel_Framework {

void RegisterResourceManagerLua() {
  nuvo::LuaClass<ResourceManager> cls("Zel_Framework.ResourceManager");
  // The nearest base the platform registrations offer (a component's name, object, ...).
  cls.Base<nuvo::Behaviour>();

  // Scripts hold bundles by shared handles (a bundle download gives one); the cache shares
  // them and unloads them for every holder when it lets them go.
  using AddShared = void (ResourceManager::*)(std::shared_ptr<nuvo::AssetBundle>);
  cls.StaticProperty("Instance", &ResourceManager::Instance)
      .Method("AddAssetBundle", static_cast<AddShared>(&ResourceManager::AddAssetBundle))
      .Method("GetAssetBundle", &ResourceManager::GetAssetBundle)
      .Method("DeleteAssetBundle", &ResourceManager::DeleteAssetBundle)
      .Method("ClearAllAssetBundle", &ResourceManager::ClearAllAssetBundle)
      .Method("InitAssetsMap", &ResourceManager::InitAssetsMap)
      .Method("LoadAsset", &ResourceManager::LoadAsset)
      .Method("LoadAssetWithSubAssets", &ResourceManager::LoadAssetWithSubAssets);
}

}  // namespace Zel_Framework
