/*
 * Maps asset type numbers to fixed names for messages; a number outside the enum, as a bundle file
 * may hold, falls past the switch to "unknown".
 */
#include "engine/assets/asset_type.h"

namespace nuvo {

const char* AssetTypeName(AssetType type) {
  switch (type) {
    case AssetType::TextAsset: return "TextAsset";
    case AssetType::Texture2D: return "Texture2D";
    case AssetType::Sprite: return "Sprite";
    case AssetType::Prefab: return "Prefab";
    case AssetType::AssetBundleManifest: return "AssetBundleManifest";
    case AssetType::Material: return "Material";
    case AssetType::Shader: return "Shader";
    case AssetType::AudioClip: return "AudioClip";
  }
  return "unknown";
}

}  // namespace nuvo
