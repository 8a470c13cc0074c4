#pragma once
// Builds asset bundle files (format: docs/bundle-format.md). Used by the content tool and tests.
//
// Output is deterministic: the same assets give the same bytes whatever order they were added in
// (entries are sorted by asset path; at one path the asset added first is the main asset and the
// sub-assets follow sorted by name and type). Asset paths are "/"-separated relative paths such
// as "Assets/Resources/UI/Icon.png"; two paths that differ only in letter case are refused, since
// lookups ignore case.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/assets/asset_bundle_manifest.h"
#include "engine/assets/asset_type.h"
#include "engine/assets/material.h"
#include "engine/assets/rect.h"
#include "engine/image/bitmap.h"
#include "engine/io/bytes.h"

namespace nuvo {

class AssetBundleWriter {
 public:
  // `bundleName` is the name the bundle is known by once loaded (e.g. "ui/login.assetbundle").
  explicit AssetBundleWriter(std::string bundleName);

  // Each Add returns false and records the reason in Error() when the asset is refused (bad or
  // duplicate path, undecodable PNG, malformed JSON); the writer then refuses to Build.
  bool AddTextAsset(std::string_view path, std::span<const std::uint8_t> bytes);
  bool AddTextAsset(std::string_view path, std::string_view text);
  // A sound file (WAV or Ogg Vorbis) stored as it is; it is decoded when it first plays.
  bool AddAudioClip(std::string_view path, std::span<const std::uint8_t> encoded);
  // A PNG file stored as it is (its header is checked).
  bool AddTexture(std::string_view path, std::span<const std::uint8_t> png);
  // An image stored as PNG.
  bool AddTexture(std::string_view path, const Bitmap& image);
  // A sprite named `name` at `path`: a rectangle of the texture at `texturePath` (the texture at
  // `path` itself when empty), pivot in 0..1 of the rectangle. A sprite at a texture's own path is
  // one of that texture's sub-assets.
  bool AddSprite(std::string_view path, std::string_view name, const Rect& rect, float pivotX = 0.5f,
                 float pivotY = 0.5f, std::string_view texturePath = {});
  // A prefab: a scene-object tree as a JSON document (must be a JSON object).
  bool AddPrefab(std::string_view path, std::string_view json);
  bool AddMaterial(std::string_view path, const MaterialDescriptor& material);
  // `source`: GLSL ES source for the renderer (see Shader); empty for a shader known by name only.
  bool AddShader(std::string_view path, std::string_view shaderName, std::string_view source = {});
  // The manifest object, stored at AssetBundleManifest::kAssetName.
  bool AddManifest(const std::vector<AssetBundleManifest::BundleInfo>& bundles);

  // The bundle file's bytes; none (with the reason) after a refused Add or when a sprite's texture
  // is missing or its rectangle lies outside the texture.
  std::optional<Bytes> Build(std::string* error = nullptr) const;
  // Build, then write the file atomically (the folder must exist).
  bool WriteToFile(const std::filesystem::path& file, std::string* error = nullptr) const;

  const std::string& BundleName() const { return bundleName_; }
  const std::string& Error() const { return error_; }
  std::size_t AssetCount() const { return assets_.size(); }

 private:
  struct PendingAsset {
    std::string path;
    std::string name;
    AssetType type;
    Bytes payload;
    std::size_t order;  // position of addition, to find the main asset of a path
    // Sprites only: the texture they cut from and their rectangle, checked at Build.
    std::string texturePath;
    Rect rect;
  };

  bool Add(std::string_view path, std::string name, AssetType type, Bytes payload);
  bool Refuse(std::string reason);

  std::string bundleName_;
  std::vector<PendingAsset> assets_;
  std::map<std::string, std::string> pathsByFolded_;  // case-folded path -> path as first added
  std::set<std::tuple<std::string, AssetType, std::string>> keys_;  // (path, type, name) taken
  std::string error_;
};

}  // namespace nuvo
