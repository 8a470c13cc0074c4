#pragma once
// Script registrations of the asset types scripts hold: asset bundles and text assets. Each call
// registers its class once per process (later calls, or a type registered elsewhere first, change
// nothing). Register the engine's core types (nuvo::RegisterEngineTypesForLua) first, so that
// these classes are linked to Object.

namespace nuvo {

// AssetBundle: its asset lookups and loads. Unloading stays with the resource manager.
void RegisterAssetBundleLua();
// TextAsset: its text and bytes.
void RegisterTextAssetLua();

}  // namespace nuvo
