/*
 * Collects assets in memory and turns them into the bytes of one bundle file. Each typed Add
 * converts or checks its input and passes a payload to the common Add, which guards paths and
 * duplicates and appends to assets_. The first refusal is kept in error_ and makes every later
 * Build fail. Checks that need the whole set, such as a sprite against its texture, wait until
 * Build, which then sorts the assets and leaves the byte layout to bundle_format::Serialize.
 */
#include "engine/assets/asset_bundle_writer.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "engine/assets/asset_payloads.h"
#include "engine/assets/bundle_format.h"
#include "engine/image/png_codec.h"
#include "engine/io/files.h"
#include "engine/io/safe_path.h"
#include "engine/json/json.h"

namespace nuvo {
namespace {

// Folds only the ASCII letters A to Z; bytes of other characters pass unchanged, so paths that
// differ in the case of an accented letter count as different.
std::string Folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The object name of a main asset: its file name without the extension.
std::string AssetName(std::string_view path) {
  // "Assets/UI/Icon.png" gives "Icon" and "a.tar.gz" gives "a.tar". A dot at the very start is not
  // taken for an extension, so ".config" keeps its whole name.
  const std::size_t slash = path.rfind('/');
  std::string file(slash == std::string_view::npos ? path : path.substr(slash + 1));
  const std::size_t dot = file.rfind('.');
  if (dot != std::string::npos && dot > 0) file.resize(dot);
  return file;
}

Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace

// A constructor has no result to return, so an empty name is recorded like a refused asset and
// comes out at Build.
AssetBundleWriter::AssetBundleWriter(std::string bundleName) : bundleName_(std::move(bundleName)) {
  if (bundleName_.empty()) Refuse("a bundle needs a name");
}

// Keeps the first reason only, since later ones may just follow from it. The constant false lets
// callers refuse and return in one statement.
bool AssetBundleWriter::Refuse(std::string reason) {
  if (error_.empty()) error_ = std::move(reason);
  return false;
}

// Every asset enters through here. The checks all come before the append, so a refused asset never
// reaches assets_.
bool AssetBundleWriter::Add(std::string_view path, std::string name, AssetType type, Bytes payload) {
  const std::string_view problem = SafePath::Problem(path);
  if (!problem.empty()) return Refuse("asset path \"" + std::string(path) + "\" refused: " + std::string(problem));
  const auto [known, fresh] = pathsByFolded_.emplace(Folded(path), std::string(path));
  // The same path spelled the same way is fine, as sub-assets share the path of their main asset;
  // only another spelling, such as "UI/Icon.png" after "ui/icon.png", is refused.
  if (!fresh && known->second != path) {
    return Refuse("asset path \"" + std::string(path) + "\" differs only in letter case from \"" + known->second + "\"");
  }
  // Path, type and name together must be unique. Build relies on this: its sort then has no equal
  // elements whose order could vary.
  if (!keys_.emplace(std::string(path), type, name).second) {
    return Refuse("asset \"" + std::string(path) + "\" (" + AssetTypeName(type) + " \"" + name + "\") was added twice");
  }
  PendingAsset asset;
  asset.path = std::string(path);
  asset.name = std::move(name);
  asset.type = type;
  asset.payload = std::move(payload);
  asset.order = assets_.size();
  assets_.push_back(std::move(asset));
  return true;
}

bool AssetBundleWriter::AddTextAsset(std::string_view path, std::span<const std::uint8_t> bytes) {
  return Add(path, AssetName(path), AssetType::TextAsset, Bytes(bytes.begin(), bytes.end()));
}

bool AssetBundleWriter::AddTextAsset(std::string_view path, std::string_view text) {
  return Add(path, AssetName(path), AssetType::TextAsset, ToBytes(text));
}

bool AssetBundleWriter::AddAudioClip(std::string_view path, std::span<const std::uint8_t> encoded) {
  return Add(path, AssetName(path), AssetType::AudioClip, Bytes(encoded.begin(), encoded.end()));
}

bool AssetBundleWriter::AddTexture(std::string_view path, std::span<const std::uint8_t> png) {
  std::string error;
  // Decoded only to prove that the PNG is usable; the pixels are dropped and the original bytes
  // are stored.
  if (!PngCodec::Decode(png, &error)) {
    return Refuse("texture \"" + std::string(path) + "\" is not a usable PNG: " + error);
  }
  return Add(path, AssetName(path), AssetType::Texture2D, Bytes(png.begin(), png.end()));
}

bool AssetBundleWriter::AddTexture(std::string_view path, const Bitmap& image) {
  std::string error;
  std::optional<Bytes> png = PngCodec::Encode(image, &error);
  if (!png) return Refuse("texture \"" + std::string(path) + "\" cannot be encoded: " + error);
  return Add(path, AssetName(path), AssetType::Texture2D, std::move(*png));
}

bool AssetBundleWriter::AddSprite(std::string_view path, std::string_view name, const Rect& rect, float pivotX,
                                  float pivotY, std::string_view texturePath) {
  if (name.empty()) return Refuse("sprite at \"" + std::string(path) + "\" needs a name");
  SpritePayload sprite;
  sprite.texture = std::string(texturePath.empty() ? path : texturePath);
  sprite.x = rect.x;
  sprite.y = rect.y;
  sprite.width = rect.width;
  sprite.height = rect.height;
  sprite.pivotX = pivotX;
  sprite.pivotY = pivotY;
  // After a successful Add the new sprite is the last element of assets_, which the two lines
  // below depend on. They keep the texture path and rectangle in plain form, so Build need not
  // parse the payload again.
  if (!Add(path, std::string(name), AssetType::Sprite, ToBytes(sprite.ToText()))) return false;
  assets_.back().texturePath = sprite.texture;
  assets_.back().rect = rect;
  return true;
}

bool AssetBundleWriter::AddPrefab(std::string_view path, std::string_view json) {
  std::string error;
  // The parsed document is discarded and the text is stored exactly as given, formatting included.
  if (!ParsePrefab(json, error)) return Refuse("prefab \"" + std::string(path) + "\": " + error);
  return Add(path, AssetName(path), AssetType::Prefab, ToBytes(json));
}

bool AssetBundleWriter::AddMaterial(std::string_view path, const MaterialDescriptor& material) {
  return Add(path, AssetName(path), AssetType::Material, ToBytes(Material::ToPayload(material)));
}

bool AssetBundleWriter::AddShader(std::string_view path, std::string_view shaderName, std::string_view source) {
  if (shaderName.empty()) return Refuse("shader at \"" + std::string(path) + "\" needs a name");
  return Add(path, std::string(shaderName), AssetType::Shader,
             ToBytes(Json::Write(ShaderPayload{std::string(shaderName), std::string(source)})));
}

bool AssetBundleWriter::AddManifest(const std::vector<AssetBundleManifest::BundleInfo>& bundles) {
  const std::string path(AssetBundleManifest::kAssetName);
  return Add(path, path, AssetType::AssetBundleManifest, ToBytes(AssetBundleManifest::ToPayload(bundles)));
}

std::optional<Bytes> AssetBundleWriter::Build(std::string* error) const {
  auto fail = [&](std::string reason) -> std::optional<Bytes> {
    if (error != nullptr) *error = std::move(reason);
    return std::nullopt;
  };
  if (!error_.empty()) return fail(error_);

  // Sprites must cut from a texture of this bundle, inside its bounds.
  for (const PendingAsset& a : assets_) {
    if (a.type != AssetType::Sprite) continue;
    // The search covers all assets, so a sprite may be added before its texture. Paths are
    // compared exactly here, letter case included.
    const auto texture = std::find_if(assets_.begin(), assets_.end(), [&](const PendingAsset& t) {
      return t.type == AssetType::Texture2D && t.path == a.texturePath;
    });
    if (texture == assets_.end()) {
      return fail("sprite \"" + a.name + "\" at \"" + a.path + "\" refers to texture \"" + a.texturePath +
                  "\", which is not in the bundle");
    }
    int w = 0;
    int h = 0;
    PngCodec::ReadSize(texture->payload, w, h);
    if (!SpritePayload::RectInside(a.rect, w, h)) {
      return fail("sprite \"" + a.name + "\" at \"" + a.path + "\" lies outside its texture");
    }
  }

  // Canonical order: by path; at one path the first-added asset, then the rest by name and type.
  std::map<std::string, std::size_t> mainOrder;
  // Finds the lowest addition number at each path; the asset holding it is the main one.
  for (const PendingAsset& a : assets_) {
    auto [it, inserted] = mainOrder.emplace(a.path, a.order);
    if (!inserted) it->second = std::min(it->second, a.order);
  }
  std::vector<const PendingAsset*> sorted;
  for (const PendingAsset& a : assets_) sorted.push_back(&a);
  // If Icon.png gets its texture first and then sprites "b" and "a", the order is texture, "a",
  // "b". The main asset is decided by the order of addition, so swapping which asset comes first
  // at a path does change the output.
  std::sort(sorted.begin(), sorted.end(), [&](const PendingAsset* l, const PendingAsset* r) {
    if (l->path != r->path) return l->path < r->path;
    const bool lMain = mainOrder.at(l->path) == l->order;
    const bool rMain = mainOrder.at(r->path) == r->order;
    if (lMain != rMain) return lMain;
    return std::tie(l->name, l->type) < std::tie(r->name, r->type);
  });

  std::vector<bundle_format::Entry> entries;
  std::vector<Bytes> payloads;
  entries.reserve(sorted.size());
  payloads.reserve(sorted.size());
  for (const PendingAsset* a : sorted) {
    // Offset, size and checksum stay unset here, because Serialize works them out from the payload
    // at the same position in the other list.
    bundle_format::Entry e;
    e.path = a->path;
    e.name = a->name;
    e.type = a->type;
    entries.push_back(std::move(e));
    payloads.push_back(a->payload);
  }
  return bundle_format::Serialize(bundleName_, std::move(entries), payloads);
}

bool AssetBundleWriter::WriteToFile(const std::filesystem::path& file, std::string* error) const {
  const std::optional<Bytes> bytes = Build(error);
  if (!bytes) return false;
  return Files::WriteAllBytes(file, *bytes, error);
}

}  // namespace nuvo
