#pragma once
// The kinds of asset an asset bundle holds; the numbers are stored in bundle files and never change.

#include <cstdint>

namespace nuvo {

enum class AssetType : std::uint32_t {
  TextAsset = 1,            // raw bytes (text, scripts, lists)
  Texture2D = 2,            // a PNG file, decoded on load
  Sprite = 3,               // a rectangle of a texture of the same bundle (JSON descriptor)
  Prefab = 4,               // a scene-object tree (JSON document)
  AssetBundleManifest = 5,  // every bundle's name, hash, dependencies and variant (JSON)
  Material = 6,             // shader name with colour and float properties (JSON)
  Shader = 7,               // a shader's name (JSON)
  AudioClip = 8,            // a WAV or Ogg Vorbis file, decoded when it first plays
};

// "TextAsset", "Texture2D", ...; "unknown" for a number this build does not know.
const char* AssetTypeName(AssetType type);

}  // namespace nuvo
