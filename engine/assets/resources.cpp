/*
 * Finds files under a root folder by a path without extension, decodes them by extension and hands
 * out pointers to the resulting objects. Load and LoadAll turn a path into files, and LoadFile
 * decodes a file on first use and afterwards answers from the cache. The cache owns the objects,
 * so a returned pointer lasts until UnloadAll, which SetRoot also calls. Nothing here locks the
 * shared state, so calls must not overlap between threads.
 */
#include "engine/assets/resources.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "engine/assets/asset_payloads.h"
#include "engine/assets/audio_clip.h"
#include "engine/assets/material.h"
#include "engine/assets/prefab.h"
#include "engine/assets/shader.h"
#include "engine/assets/sprite.h"
#include "engine/assets/text_asset.h"
#include "engine/assets/texture2d.h"
#include "engine/core/log.h"
#include "engine/image/png_codec.h"
#include "engine/io/files.h"
#include "engine/io/safe_path.h"

namespace nuvo {
namespace {

namespace fs = std::filesystem;

using LoadedFile = std::vector<std::pair<AssetType, std::unique_ptr<Object>>>;

struct State {
  fs::path root;
  std::map<std::string, LoadedFile> cache;  // by file path relative to the root
};

State& GetState() {
  static State state;
  return state;
}

// Folds ASCII letters only; other bytes, such as those of UTF-8 sequences, pass through unchanged.
std::string Folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Cuts at the last dot only, and a leading dot starts no extension: "a.prefab.json" gives
// "a.prefab", while ".env" stays whole.
std::string Stem(const std::string& fileName) {
  const std::size_t dot = fileName.rfind('.');
  return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

// Follows the same dot rule as Stem and folds the case, so "Icon.PNG" gives ".png" and callers
// compare with lower-case text only.
std::string Extension(const std::string& fileName) {
  const std::size_t dot = fileName.rfind('.');
  return dot == std::string::npos || dot == 0 ? std::string() : Folded(fileName.substr(dot));
}

// Gives at least one segment even for an empty path, so callers may use back() and size() - 1.
// Empty parts are kept: "a/" gives "a" and "".
std::vector<std::string> Segments(std::string_view path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = path.find('/', start);
    out.emplace_back(path.substr(start, end == std::string_view::npos ? path.npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

// The entry of `folder` named `name`: the exact spelling when it exists, else the first (by name)
// that matches ignoring case. `wantFolder` picks folders, otherwise files.
std::optional<fs::path> Child(const fs::path& folder, const std::string& name, bool wantFolder) {
  // With an error code these checks return false on a file system error instead of throwing.
  std::error_code ec;
  const fs::path exact = folder / name;
  if (wantFolder ? fs::is_directory(exact, ec) : fs::is_regular_file(exact, ec)) return exact;
  const auto entries = wantFolder ? Files::ListFolders(folder, false) : Files::ListFiles(folder, false);
  if (!entries) return std::nullopt;
  const std::string folded = Folded(name);
  for (const fs::path& p : *entries) {
    if (Folded(p.filename().string()) == folded) return p;
  }
  return std::nullopt;
}

// The folder at the given segments under the root, or none.
std::optional<fs::path> ResolveFolder(const std::vector<std::string>& segments, std::size_t count) {
  // A count of 0 gives the root itself, which is how a path without a slash is looked up.
  fs::path folder = GetState().root;
  for (std::size_t i = 0; i < count; ++i) {
    const auto next = Child(folder, segments[i], true);
    if (!next) return std::nullopt;
    folder = *next;
  }
  return folder;
}

// The files whose resource path is `path`: exact stem matches, or failing those, case-blind ones.
std::vector<fs::path> FilesAt(std::string_view path) {
  // Without a root nothing is built in (rather than searching the working folder).
  if (GetState().root.empty() || !SafePath::IsSafeRelative(path)) return {};
  const std::vector<std::string> segments = Segments(path);
  // All segments but the last name folders: for "ui/icons/star", "ui" and "icons" are resolved
  // here and "star" is matched against file stems below.
  const auto folder = ResolveFolder(segments, segments.size() - 1);
  if (!folder) return {};
  const auto files = Files::ListFiles(*folder, false);
  if (!files) return {};
  const std::string& leaf = segments.back();
  std::vector<fs::path> exact;
  std::vector<fs::path> folded;
  for (const fs::path& f : *files) {
    const std::string stem = Stem(f.filename().string());
    if (stem == leaf) {
      exact.push_back(f);
    } else if (Folded(stem) == Folded(leaf)) {
      folded.push_back(f);
    }
  }
  return exact.empty() ? folded : exact;
}

// Picks the decoder by extension and adds to `out` only once decoding has succeeded, so a false
// return leaves it as it was.
bool DecodeFile(const fs::path& file, const std::string& fileName, LoadedFile& out, std::string& error) {
  std::optional<Bytes> bytes = Files::ReadAllBytes(file, &error);
  if (!bytes) return false;
  const std::string ext = Extension(fileName);
  const std::string name = Stem(fileName);
  if (ext == ".png") {
    std::optional<Bitmap> image = PngCodec::Decode(*bytes, &error);
    if (!image) return false;
    auto texture = std::make_unique<Texture2D>(name, std::move(*image));
    const Rect whole{0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
    // The sprite keeps pointing at the right texture after the moves below, because moving a
    // unique_ptr does not move the object it owns. The texture is added first, so an untyped Load
    // of a PNG gives the texture.
    auto sprite = std::make_unique<Sprite>(name, texture.get(), whole);
    out.emplace_back(AssetType::Texture2D, std::move(texture));
    out.emplace_back(AssetType::Sprite, std::move(sprite));
    return true;
  }
  // A view into `bytes`, not a copy: the branches that move `bytes` away must not use it
  // afterwards.
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // The whole file name is tested as well, because Extension gives just ".json" for
  // "door.prefab.json", which would otherwise end up as a text asset.
  if (ext == ".prefab" || Folded(fileName).ends_with(".prefab.json")) {
    std::optional<nlohmann::json> document = ParsePrefab(text, error);
    if (!document) return false;
    out.emplace_back(AssetType::Prefab, std::make_unique<Prefab>(name, std::string(text), std::move(*document)));
    return true;
  }
  if (ext == ".mat") {
    std::optional<MaterialDescriptor> material = Material::FromPayload(text, &error);
    if (!material) return false;
    out.emplace_back(AssetType::Material, std::make_unique<Material>(std::move(*material), name));
    return true;
  }
  if (ext == ".shader") {
    Shader::File shader = Shader::ParseFile(text);
    if (shader.name.empty()) {
      error = "a shader file's first line is the shader's name, and it is empty";
      return false;
    }
    // The object is named by the file's content, so its name can differ from the path it is loaded
    // by.
    out.emplace_back(AssetType::Shader, std::make_unique<Shader>(std::move(shader.name), std::move(shader.source)));
    return true;
  }
  if (ext == ".wav" || ext == ".ogg") {
    out.emplace_back(AssetType::AudioClip, std::make_unique<AudioClip>(name, std::move(*bytes)));
    return true;
  }
  // Any other extension, or none, becomes a text asset holding the file's bytes.
  out.emplace_back(AssetType::TextAsset, std::make_unique<TextAsset>(name, std::move(*bytes)));
  return true;
}

// The assets of one file, decoded on first use; null when it cannot be decoded.
const LoadedFile* LoadFile(const fs::path& file) {
  State& state = GetState();
  const std::string key = file.lexically_relative(state.root).generic_string();
  if (const auto it = state.cache.find(key); it != state.cache.end()) return &it->second;
  LoadedFile loaded;
  std::string error;
  // A failure is not cached, so the next request reads the file and logs the error again.
  if (!DecodeFile(file, file.filename().string(), loaded, error)) {
    Log::Error("Resources: cannot load " + key + ": " + error);
    return nullptr;
  }
  // A std::map leaves its elements in place when others are added, so this pointer survives later
  // loads.
  return &state.cache.emplace(key, std::move(loaded)).first->second;
}

// Without a type, every object of the file is added: a PNG gives its texture and its sprite. A
// file that fails to decode is skipped, so the rest of a LoadAll still goes through.
void Append(const fs::path& file, std::optional<AssetType> type, std::vector<Object*>& out) {
  const LoadedFile* loaded = LoadFile(file);
  if (loaded == nullptr) return;
  for (const auto& [t, object] : *loaded) {
    if (!type || *type == t) out.push_back(object.get());
  }
}

std::vector<Object*> LoadAllOf(std::string_view path, std::optional<AssetType> type) {
  std::vector<Object*> out;
  std::vector<fs::path> files;
  if (GetState().root.empty()) return out;
  if (path.empty()) {
    files = Files::ListFiles(GetState().root).value_or(std::vector<fs::path>{});
  } else if (SafePath::IsSafeRelative(path)) {
    const std::vector<std::string> segments = Segments(path);
    if (const auto folder = ResolveFolder(segments, segments.size())) {
      files = Files::ListFiles(*folder).value_or(std::vector<fs::path>{});
    }
    // A path may name a folder and a file at once, such as "ui" beside "ui.png". The folder's
    // files come first, and the search keeps a file already listed from being added twice.
    for (const fs::path& f : FilesAt(path)) {
      if (std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
    }
  }
  for (const fs::path& f : files) Append(f, type, out);
  return out;
}

}  // namespace

void Resources::SetRoot(std::filesystem::path root) {
  // Cache keys are relative to the root, so entries left from the old root would answer for files
  // of the same relative path under the new one.
  UnloadAll();
  GetState().root = std::move(root);
}

std::filesystem::path Resources::Root() { return GetState().root; }

// Several files can share a path, such as "star.png" and "star.txt"; the first one listed that
// decodes wins.
Object* Resources::Load(std::string_view path) {
  for (const fs::path& f : FilesAt(path)) {
    const LoadedFile* loaded = LoadFile(f);
    if (loaded != nullptr && !loaded->empty()) return loaded->front().second.get();
  }
  return nullptr;
}

Object* Resources::Load(std::string_view path, AssetType type) {
  // Files ahead of the match are decoded and cached too, since a file's asset types are known only
  // after loading it.
  for (const fs::path& f : FilesAt(path)) {
    const LoadedFile* loaded = LoadFile(f);
    if (loaded == nullptr) continue;
    for (const auto& [t, object] : *loaded) {
      if (t == type) return object.get();
    }
  }
  return nullptr;
}

std::vector<Object*> Resources::LoadAll(std::string_view path) { return LoadAllOf(path, std::nullopt); }

std::vector<Object*> Resources::LoadAll(std::string_view path, AssetType type) { return LoadAllOf(path, type); }

// Destroys every cached object, so callers must drop the pointers they got from Load and LoadAll
// first.
void Resources::UnloadAll() {
  State& state = GetState();
  for (auto& [key, file] : state.cache) {
    // Sprites go before the textures they cut from.
    std::reverse(file.begin(), file.end());
    file.clear();
  }
  state.cache.clear();
}

std::string Resources::ResourcePathOf(std::string_view relativeFile) {
  const std::size_t slash = relativeFile.rfind('/');
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = relativeFile.rfind('.');
  // A dot counts only after the name's first character: "ui/star.png" gives "ui/star", but in
  // "v1.2/readme" the dot is at 2 and the name starts at 5, so the path stays whole.
  if (dot == std::string_view::npos || dot <= nameStart) return std::string(relativeFile);
  return std::string(relativeFile.substr(0, dot));
}

}  // namespace nuvo
