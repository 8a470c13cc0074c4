// Script registration of Zel_Framework.Manifest and of the two engine values it hands out: the
// content hash (Hash128) and the manifest object (AssetBundleManifest).

#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_env.h"
#include "framework/framework_lua.h"
#include "framework/manifest.h"

namespace Zel_Framework {

namespace {

// Lets scripts show and compare content hashes. Equals goes through the C++ operator==, so two
// separate objects with the same content match.
void RegisterHash128() {
  if (nuvo::lua_detail::ClassSlot<nuvo::Hash128>() != nullptr) return;  // registered elsewhere already
  nuvo::LuaClass<nuvo::Hash128>("Hash128")
      .Property("isValid", &nuvo::Hash128::IsValid)
      .Method("ToString", &nuvo::Hash128::ToString)
      .Method("Equals", [](const nuvo::Hash128& self, const nuvo::Hash128& other) { return self == other; });
}

// Offers the engine object's own queries to scripts that got it from Manifest's
// assetbundleManifest. They are bound to the object directly, without the wrapper's empty answers,
// and that property is null while no manifest is loaded, so a script has to test it before use.
void RegisterAssetBundleManifest() {
  using nuvo::AssetBundleManifest;
  using nuvo::lua_detail::ClassSlot;
  // A filled slot means the type already has its script class, so a second call changes nothing.
  if (ClassSlot<AssetBundleManifest>() != nullptr) return;
  nuvo::LuaClass<AssetBundleManifest> cls("AssetBundleManifest");
  cls.Base<nuvo::Object>();
  cls.Method("GetAllAssetBundles", &AssetBundleManifest::GetAllAssetBundles)
      .Method("GetAllAssetBundlesWithVariant", &AssetBundleManifest::GetAllAssetBundlesWithVariant)
      .Method("GetAssetBundleHash", &AssetBundleManifest::GetAssetBundleHash)
      .Method("GetDirectDependencies", &AssetBundleManifest::GetDirectDependencies)
      .Method("GetAllDependencies", &AssetBundleManifest::GetAllDependencies);
}

}  // namespace

// The hash and the manifest object come first because Manifest hands them out, through
// GetAssetBundleHash and assetbundleManifest; their classes are then in place before a script can
// receive either.
void RegisterManifestLua() {
  RegisterHash128();
  RegisterAssetBundleManifest();
  // Scripts call these names as spelled, "SaveToDiskCahce" included, so correcting one here means
  // changing the scripts as well.
  nuvo::LuaClass<Manifest>("Zel_Framework.Manifest")
      // nil (or a destroyed bundle) reaches the host, which logs it and keeps its manifest.
      .Method("LoadFromAssetbundle",
              [](Manifest& self, nuvo::Ref<nuvo::AssetBundle> assetbundle) { self.LoadFromAssetbundle(assetbundle.Get()); })
      .Method("SaveBytes", &Manifest::SaveBytes)
      .Method("SaveToDiskCahce", &Manifest::SaveToDiskCahce)
      .Method("GetAssetBundleHash", &Manifest::GetAssetBundleHash)
      .Method("GetAllAssetBundleNames", &Manifest::GetAllAssetBundleNames)
      .Method("GetAllAssetBundlesWithVariant", &Manifest::GetAllAssetBundlesWithVariant)
      .Method("GetAllDependencies", &Manifest::GetAllDependencies)
      .Method("GetDirectDependencies", &Manifest::GetDirectDependencies)
      .Method("CompareTo", &Manifest::CompareTo)
      .Property("assetbundleManifest", &Manifest::assetbundleManifest)
      .Property("AssetbundleName", &Manifest::AssetbundleName)
      .Property("Length", &Manifest::Length);
}

}  // namespace Zel_Framework
