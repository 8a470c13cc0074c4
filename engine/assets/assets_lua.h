#pragma once
// Script registrations of the asset types scripts hold: asset bundles, text assets, textures, sprites,
// shaders and materials, run by the assets module (register_assets.h). A type registered elsewhere
// first (a test's stand-in) is left as it is.

namespace nuvo {

// AssetBundle: its asset lookups and loads. Unloading stays with the resource manager.
void RegisterAssetBundleLua();
// TextAsset: its text and bytes.
void RegisterTextAssetLua();
// Resources: Load(path[, type name]) and LoadAll(path[, type name]) over the built-in resources.
void RegisterResourcesLua();
// Texture2D: its size, Apply, EncodeToPNG and EncodeToJPG (a failed encode is a script error).
void RegisterTexture2DLua();
// Sprite: its texture, and Sprite.Create over a texture (with Texture2D).
void RegisterSpriteLua();
// Shader: Shader.Find(name), the live shader of that name.
void RegisterShaderLua();
// Material: its shader's name, SetColor/GetColor and SetFloat/GetFloat by property name, HasProperty.
void RegisterMaterialLua();

}  // namespace nuvo
