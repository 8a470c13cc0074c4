#include "engine/assets/asset_bundle.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <numeric>
#include <optional>
#include <span>

#include "engine/assets/asset_bundle_manifest.h"
#include "engine/assets/audio_clip.h"
#include "engine/assets/asset_payloads.h"
#include "engine/assets/material.h"
#include "engine/assets/prefab.h"
#include "engine/assets/shader.h"
#include "engine/assets/sprite.h"
#include "engine/assets/text_asset.h"
#include "engine/assets/texture2d.h"
#include "engine/core/log.h"
#include "engine/image/png_codec.h"
#include "engine/json/json.h"

namespace nuvo {

namespace {
// Storage for bytes about to be read over, allocated without being zeroed first: a vector of bytes
// zeroes what it grows by, and a preload of a thousand bundles paid that for every buffer it read.
using ReadStorage = std::unique_ptr<std::uint8_t[]>;
}  // namespace

class AssetBundle::Source {
 public:
  virtual ~Source() = default;
  virtual std::uint64_t Size() const = 0;
  // Exactly `size` bytes at `offset`, or none with the reason (a short read is an error, so no byte of
  // `storage` is ever seen unread). A source holding the bundle in memory gives a view of its own
  // bytes; a file reads them into `storage`, allocated for them, and the view is of that.
  virtual std::optional<std::span<const std::uint8_t>> Read(std::uint64_t offset, std::size_t size,
                                                             ReadStorage& storage, std::string& error) = 0;
};

namespace {

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Three-way comparison of two texts, ASCII letter case ignored.
int CompareFolded(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(Fold(a[i]));
    const auto y = static_cast<unsigned char>(Fold(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Orders entry numbers by their path (exact or case-folded), for binary search by path text.
struct PathOrder {
  const std::vector<bundle_format::Entry>* entries;
  bool folded;
  int Compare(std::string_view a, std::string_view b) const { return folded ? CompareFolded(a, b) : a.compare(b); }
  bool operator()(std::uint32_t l, std::uint32_t r) const {
    const int c = Compare((*entries)[l].path, (*entries)[r].path);
    return c != 0 ? c < 0 : l < r;
  }
  bool operator()(std::uint32_t l, std::string_view path) const { return Compare((*entries)[l].path, path) < 0; }
  bool operator()(std::string_view path, std::uint32_t r) const { return Compare(path, (*entries)[r].path) < 0; }
};

// Exactly `size` bytes of the file at `offset`, or false with the reason.
bool ReadAt(int fd, std::uint64_t offset, std::size_t size, std::uint8_t* out, std::string& error) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::string("read failed: ") + std::strerror(errno);
      return false;
    }
    if (n == 0) {
      error = "file ended early (was it truncated after opening?)";
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The open file of a bundle; payloads are read with pread, so the bundle keeps reading the file it
// opened even when a download later replaces the file at that path.
class FileSource final : public AssetBundle::Source {
 public:
  FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~FileSource() override { ::close(fd_); }
  std::uint64_t Size() const override { return size_; }
  std::optional<std::span<const std::uint8_t>> Read(std::uint64_t offset, std::size_t size, ReadStorage& storage,
                                                     std::string& error) override {
    storage = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    if (!ReadAt(fd_, offset, size, storage.get(), error)) return std::nullopt;
    return std::span<const std::uint8_t>(storage.get(), size);
  }

 private:
  int fd_;
  std::uint64_t size_;
};

// A bundle held in memory: bytes handed over (a download), or a small file read whole.
class MemorySource final : public AssetBundle::Source {
 public:
  explicit MemorySource(Bytes bytes) : handed_(std::move(bytes)), bytes_(handed_) {}
  MemorySource(ReadStorage read, std::size_t size) : read_(std::move(read)), bytes_(read_.get(), size) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::optional<std::span<const std::uint8_t>> Read(std::uint64_t offset, std::size_t size, ReadStorage&,
                                                     std::string& error) override {
    if (offset > bytes_.size() || size > bytes_.size() - offset) {
      error = "read past the end of the bundle";
      return std::nullopt;
    }
    return bytes_.subspan(static_cast<std::size_t>(offset), size);
  }

 private:
  Bytes handed_;
  ReadStorage read_;
  std::span<const std::uint8_t> bytes_;
};

// Assets whose bundle was unloaded without them; they live until the process ends.
struct DetachedAssets {
  std::mutex mutex;
  std::vector<std::unique_ptr<Object>> objects;
};

DetachedAssets& Detached() {
  static DetachedAssets* detached = new DetachedAssets();  // never destroyed: outlives every bundle
  return *detached;
}

// A bundle file up to this size is read whole when it is opened and its file closed at once: a
// preload opens every installed bundle, most of them small, and a process holding a thousand open
// files pays for it (the kernel grows the descriptor table several times, and every one is closed
// again at exit). Larger bundles keep their file open and read each payload when it is first asked for.
constexpr std::uint64_t kReadWholeUpTo = 64 * 1024;

// Larger bundles each keep a descriptor, and a content of many can pass the usual soft limit of 1024;
// the hard limit is the real ceiling, so the soft one is raised to it once.
void RaiseOpenFileLimit() {
  static std::once_flag once;
  std::call_once(once, [] {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
      limit.rlim_cur = limit.rlim_max;
      (void)::setrlimit(RLIMIT_NOFILE, &limit);
    }
  });
}

std::string AssetName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = file.rfind('.');
  if (dot != std::string::npos && dot > 0) file.resize(dot);
  return file;
}

}  // namespace

AssetBundle::AssetBundle(std::string name, std::string origin, std::unique_ptr<Source> source,
                         std::vector<bundle_format::Entry> entries)
    : Object(std::move(name)), origin_(std::move(origin)), source_(std::move(source)), entries_(std::move(entries)) {}

const std::vector<std::uint32_t>& AssetBundle::Lookup(bool folded) const {
  std::vector<std::uint32_t>& order = folded ? byFoldedPath_ : byPath_;
  bool& built = folded ? byFoldedPathBuilt_ : byPathBuilt_;
  if (!built) {
    built = true;
    order.resize(entries_.size());
    std::iota(order.begin(), order.end(), 0u);
    // Files from the writer are already in path order; checking is cheaper than sorting.
    const PathOrder less{&entries_, folded};
    if (!std::is_sorted(order.begin(), order.end(), less)) std::sort(order.begin(), order.end(), less);
  }
  return order;
}

AssetBundle::~AssetBundle() { Unload(true); }

std::optional<bundle_format::Index> AssetBundle::ReadIndex(Source& source, std::string& error) {
  ReadStorage storage;
  const std::uint64_t size = source.Size();
  std::optional<bundle_format::Header> header;
  if (size < bundle_format::kHeaderSize) {
    error = "file too short for a bundle header (" + std::to_string(size) + " bytes)";
  } else if (const auto headerBytes = source.Read(0, bundle_format::kHeaderSize, storage, error)) {
    header = bundle_format::ParseHeader(*headerBytes, size, &error);
  }
  if (!header) return std::nullopt;
  const auto section = source.Read(bundle_format::kHeaderSize, header->indexSize, storage, error);
  if (!section) return std::nullopt;
  return bundle_format::ParseIndex(*header, *section, &error);
}

std::unique_ptr<AssetBundle> AssetBundle::Open(std::unique_ptr<Source> source, std::string origin,
                                               std::string* reason) {
  std::string error;
  std::optional<bundle_format::Index> index = ReadIndex(*source, error);
  if (!index) {
    if (reason != nullptr) *reason = std::move(error);
    return nullptr;
  }
  return std::unique_ptr<AssetBundle>(
      new AssetBundle(std::move(index->bundleName), std::move(origin), std::move(source), std::move(index->entries)));
}

std::string AssetBundle::LoadFailedLine(std::string_view where, std::string_view reason) {
  return "AssetBundle load failed! path = " + std::string(where) + " with err = " + std::string(reason);
}

AssetBundle::OpenedFile::OpenedFile() = default;
AssetBundle::OpenedFile::OpenedFile(OpenedFile&&) noexcept = default;
AssetBundle::OpenedFile& AssetBundle::OpenedFile::operator=(OpenedFile&&) noexcept = default;
AssetBundle::OpenedFile::~OpenedFile() = default;

AssetBundle::OpenedFile AssetBundle::OpenFile(int folder, std::string fullPath, std::size_t nameAt) {
  RaiseOpenFileLimit();
  OpenedFile opened;
  opened.origin = std::move(fullPath);
  const char* path = opened.origin.c_str() + std::min(nameAt, opened.origin.size());
  // Without waiting: opening a named pipe put where a bundle belongs would otherwise block until a
  // writer came; a regular file reads the same either way.
  const int fd = ::openat(folder, path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0 && ReadSmallBundle(fd, opened)) {
    ::close(fd);
    return opened;
  }
  struct stat info {};
  std::string& error = opened.error;
  if (fd < 0) {
    error = std::strerror(errno);
    // A file that is there but cannot be opened (no permission to read it) still has its size.
    if (::fstatat(folder, path, &info, 0) != 0) info = {};
  } else if (::fstat(fd, &info) != 0) {
    error = std::strerror(errno);
    info = {};
  } else if (!S_ISREG(info.st_mode)) {
    error = "not a regular file";
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (S_ISREG(info.st_mode)) opened.fileSize = size;
  if (!error.empty()) {
    if (fd >= 0) ::close(fd);
    return opened;
  }
  if (size > kReadWholeUpTo) {
    opened.source = std::make_unique<FileSource>(fd, size);
    return opened;
  }
  ReadStorage whole = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(size));
  const bool read = ReadAt(fd, 0, static_cast<std::size_t>(size), whole.get(), error);
  ::close(fd);
  if (!read) return opened;
  opened.source = std::make_unique<MemorySource>(std::move(whole), static_cast<std::size_t>(size));
  opened.index = ReadIndex(*opened.source, error);
  if (!opened.index) opened.source.reset();
  return opened;
}

bool AssetBundle::ReadSmallBundle(int fd, OpenedFile& opened) {
  // This thread's buffer, kept for the next file: most bundles are small, and one read of up to
  // 64 KiB and a byte more gives a small file's bytes and its size at once (a read of a regular file
  // ends short only at its end), with no look-up of the size before.
  thread_local const ReadStorage buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kReadWholeUpTo + 1);
  ssize_t n = 0;
  do {
    n = ::pread(fd, buffer.get(), kReadWholeUpTo + 1, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0 || static_cast<std::uint64_t>(n) > kReadWholeUpTo) return false;
  const auto size = static_cast<std::size_t>(n);
  ReadStorage whole = std::make_unique_for_overwrite<std::uint8_t[]>(size);
  std::copy_n(buffer.get(), size, whole.get());
  auto source = std::make_unique<MemorySource>(std::move(whole), size);
  std::string error;
  std::optional<bundle_format::Index> index = ReadIndex(*source, error);
  if (!index) return false;
  opened.fileSize = size;
  opened.source = std::move(source);
  opened.index = std::move(index);
  return true;
}

std::unique_ptr<AssetBundle> AssetBundle::FromOpened(OpenedFile opened, std::string* reason) {
  if (opened.source && !opened.index) opened.index = ReadIndex(*opened.source, opened.error);
  if (!opened.index) {
    if (reason != nullptr) *reason = std::move(opened.error);
    return nullptr;
  }
  bundle_format::Index& index = *opened.index;
  return std::unique_ptr<AssetBundle>(new AssetBundle(std::move(index.bundleName), std::move(opened.origin),
                                                      std::move(opened.source), std::move(index.entries)));
}

std::unique_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::filesystem::path& path, std::string* reason,
                                                       std::optional<std::uint64_t>* fileSize) {
  OpenedFile opened = OpenFile(AT_FDCWD, path.string());
  if (fileSize != nullptr) *fileSize = opened.fileSize;
  return FromOpened(std::move(opened), reason);
}

std::unique_ptr<AssetBundle> AssetBundle::LoadFromMemory(Bytes bytes, std::string_view origin, std::string* reason) {
  return Open(std::make_unique<MemorySource>(std::move(bytes)), std::string(origin), reason);
}

std::span<const std::uint32_t> AssetBundle::Find(std::string_view assetPath) const {
  if (unloaded_) return {};
  for (const bool folded : {false, true}) {
    const std::vector<std::uint32_t>& order = Lookup(folded);
    const auto [lo, hi] = std::equal_range(order.begin(), order.end(), assetPath, PathOrder{&entries_, folded});
    if (lo != hi) return {&*lo, static_cast<std::size_t>(hi - lo)};
  }
  return {};
}

bool AssetBundle::Contains(std::string_view assetPath) const { return !Find(assetPath).empty(); }

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> names;
  if (unloaded_) return names;
  for (std::uint32_t i = 0; i < entries_.size(); ++i) {
    const auto found = Find(entries_[i].path);
    if (!found.empty() && found.front() == i) names.push_back(entries_[i].path);
  }
  return names;
}

Object* AssetBundle::LoadAsset(std::string_view assetPath) {
  const auto found = Find(assetPath);
  return found.empty() ? nullptr : LoadEntry(found.front());
}

Object* AssetBundle::LoadAsset(std::string_view assetPath, AssetType type) {
  for (const std::uint32_t i : Find(assetPath)) {
    if (entries_[i].type == type) return LoadEntry(i);
  }
  return nullptr;
}

std::vector<Object*> AssetBundle::LoadAssetWithSubAssets(std::string_view assetPath) {
  std::vector<Object*> out;
  for (const std::uint32_t i : Find(assetPath)) {
    if (Object* o = LoadEntry(i)) out.push_back(o);
  }
  return out;
}

std::vector<Object*> AssetBundle::LoadAllAssets() {
  std::vector<Object*> out;
  if (unloaded_) return out;
  for (std::uint32_t i = 0; i < entries_.size(); ++i) {
    if (Object* o = LoadEntry(i)) out.push_back(o);
  }
  return out;
}

Object* AssetBundle::LoadEntry(std::uint32_t index) {
  // Made at the first load: a preload opens every bundle but loads from few.
  if (loaded_.empty()) loaded_.resize(entries_.size());
  if (loaded_[index]) return loaded_[index].get();
  const bundle_format::Entry& entry = entries_[index];
  std::string error;
  ReadStorage storage;
  std::optional<std::span<const std::uint8_t>> payload;
  if (entry.size > source_->Size()) {
    error = "payload larger than the bundle";
  } else {
    payload = source_->Read(entry.offset, static_cast<std::size_t>(entry.size), storage, error);
    if (payload && bundle_format::Crc32(*payload) != entry.crc && !bundle_format::ChecksumsSkipped()) {
      error = "payload checksum mismatch (damaged file)";
    }
  }
  std::unique_ptr<Object> object;
  if (error.empty()) object = Decode(entry, *payload, error);
  if (!object) {
    Log::Error("AssetBundle " + Name() + ": cannot load asset " + entry.path + " (" + AssetTypeName(entry.type) +
               ") from " + origin_ + ": " + error);
    return nullptr;
  }
  loaded_[index] = std::move(object);
  return loaded_[index].get();
}

std::unique_ptr<Object> AssetBundle::Decode(const bundle_format::Entry& entry, std::span<const std::uint8_t> payload,
                                            std::string& error) {
  const std::string name = entry.name.empty() ? AssetName(entry.path) : entry.name;
  const std::string_view text(reinterpret_cast<const char*>(payload.data()), payload.size());
  switch (entry.type) {
    case AssetType::TextAsset:
      return std::make_unique<TextAsset>(name, Bytes(payload.begin(), payload.end()));
    case AssetType::Texture2D: {
      std::optional<Bitmap> image = PngCodec::Decode(payload, &error);
      if (!image) return nullptr;
      return std::make_unique<Texture2D>(name, std::move(*image));
    }
    case AssetType::Sprite: {
      const std::optional<SpritePayload> sprite = SpritePayload::Parse(text, &error);
      if (!sprite) return nullptr;
      // The texture is looked up among Texture2D entries only, so a sprite cannot lead to itself.
      Texture2D* texture = LoadAsset<Texture2D>(sprite->texture);
      if (texture == nullptr) {
        error = "its texture " + sprite->texture + " is missing or cannot be loaded";
        return nullptr;
      }
      const Rect rect{sprite->x, sprite->y, sprite->width, sprite->height};
      if (!SpritePayload::RectInside(rect, texture->Width(), texture->Height())) {
        error = "its rectangle lies outside its texture";
        return nullptr;
      }
      return std::make_unique<Sprite>(name, texture, rect, sprite->pivotX, sprite->pivotY);
    }
    case AssetType::Prefab: {
      std::optional<nlohmann::json> document = ParsePrefab(text, error);
      if (!document) return nullptr;
      return std::make_unique<Prefab>(name, std::string(text), std::move(*document));
    }
    case AssetType::AssetBundleManifest: {
      std::vector<AssetBundleManifest::BundleInfo> bundles;
      if (!AssetBundleManifest::FromPayload(text, bundles, &error)) return nullptr;
      return std::make_unique<AssetBundleManifest>(std::move(bundles), name);
    }
    case AssetType::Material: {
      std::optional<MaterialDescriptor> material = Material::FromPayload(text, &error);
      if (!material) return nullptr;
      return std::make_unique<Material>(std::move(*material), name);
    }
    case AssetType::Shader: {
      const std::optional<ShaderPayload> shader = Json::Read<ShaderPayload>(text, &error);
      if (!shader || shader->name.empty()) {
        if (error.empty()) error = "shader descriptor has no name";
        return nullptr;
      }
      return std::make_unique<Shader>(shader->name, shader->source);
    }
    case AssetType::AudioClip:
      return std::make_unique<AudioClip>(name, Bytes(payload.begin(), payload.end()));
  }
  error = "asset type " + std::to_string(static_cast<std::uint32_t>(entry.type)) + " is not known to this build";
  return nullptr;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  if (unloaded_) return;
  unloaded_ = true;
  if (unloadAllLoadedObjects) {
    // Sprites before textures, so nothing ever refers to a destroyed texture while it is alive.
    for (std::size_t i = 0; i < loaded_.size(); ++i) {
      if (entries_[i].type == AssetType::Sprite) loaded_[i].reset();
    }
    loaded_.clear();
  } else {
    DetachedAssets& detached = Detached();
    std::lock_guard lock(detached.mutex);
    for (auto& object : loaded_) {
      if (object) detached.objects.push_back(std::move(object));
    }
    loaded_.clear();
  }
  source_.reset();
  entries_.clear();
  byPath_.clear();
  byFoldedPath_.clear();
}

std::size_t AssetBundle::LoadedAssetCount() const {
  std::size_t count = 0;
  for (const auto& object : loaded_) count += object ? 1 : 0;
  return count;
}

std::size_t AssetBundle::DetachedAssetCount() {
  DetachedAssets& detached = Detached();
  std::lock_guard lock(detached.mutex);
  return detached.objects.size();
}

}  // namespace nuvo
