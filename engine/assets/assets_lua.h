#pragma once
// Script registrations of the asset types scripts hold: asset bundles and text assets. Each call
// registers its class once per process, with Object, its base, before the first environment opens
// (later calls, or a type registered elsewhere first, change nothing).

namespace nuvo {

// AssetBundle: its asset lookups and loads. Unloading stays with the resource manager.
void RegisterAssetBundleLua();
// TextAsset: its text and bytes.
void RegisterTextAssetLua();

}  // namespace nuvo
