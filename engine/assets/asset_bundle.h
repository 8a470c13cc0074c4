#pragma once
// A loaded asset bundle: opened from a file or from bytes, its index read at once and its assets
// decoded lazily, one by one, when first asked for. It owns the assets loaded from it.
//
// Asset paths are the full paths the bundle was built with ("Assets/Resources/UI/Icon.png").
// Lookups ignore ASCII letter case, an exact match being preferred (the writer refuses paths that
// differ only in case). Several assets may share a path: the first is the main asset, the others
// its sub-assets (the sprites cut from a texture).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <span>
#include <type_traits>
#include <vector>

#include "engine/assets/asset_type.h"
#include "engine/assets/bundle_format.h"
#include "engine/core/object.h"
#include "engine/io/bytes.h"

namespace nuvo {

class AssetBundle : public Object {
 public:
  // The bundle, or null with the reason in `error` when one is given (missing file, not a bundle,
  // truncated, damaged or hostile index); nothing is logged: the caller, who knows what the bundle
  // was for, reports it. A small file (up to 64 KiB) is read whole and closed at once; a larger one
  // stays open and only its header and index are read here. Either way the bundle goes on reading
  // the file it opened when the file at that path is later replaced. `fileSize`, when given, receives
  // the size of the regular file at the path (none when there is none), whether or not it holds a
  // bundle: a caller that checks it against a list needs no look-up of its own.
  static std::unique_ptr<AssetBundle> LoadFromFile(const std::filesystem::path& path, std::string* error = nullptr,
                                                   std::optional<std::uint64_t>* fileSize = nullptr);

  // Where the bytes come from: the open file or a buffer.
  class Source;
  // LoadFromFile in two halves, so that the files of a preload can be opened ahead on other threads
  // (BundleReadAhead): OpenFile does the file's part (open, size, a small file read whole and its
  // index checked) and may run on any thread, as it logs nothing and touches nothing shared;
  // FromOpened makes the bundle of it (a larger file's header and index are read there).
  struct OpenedFile {
    OpenedFile();
    OpenedFile(OpenedFile&&) noexcept;
    OpenedFile& operator=(OpenedFile&&) noexcept;
    ~OpenedFile();
    std::string origin;                      // the path, as the bundle and its errors name it
    std::optional<std::uint64_t> fileSize;   // that of the regular file at the path, bundle or not
    std::string error;                       // why it is no bundle; empty so far
    std::unique_ptr<Source> source;          // none once an error is known
    std::optional<bundle_format::Index> index;  // read already (a file read whole), or not yet
  };
  // Opens `path` from its byte `nameAt` on, relative to the open folder `folder` (AT_FDCWD: the
  // current one); the whole path is the bundle's origin.
  static OpenedFile OpenFile(int folder, std::string path, std::size_t nameAt = 0);
  static std::unique_ptr<AssetBundle> FromOpened(OpenedFile opened, std::string* error = nullptr);
  // The same from a bundle file's bytes (a bundle download); `origin` names it as the bundle's origin.
  static std::unique_ptr<AssetBundle> LoadFromMemory(Bytes bytes, std::string_view origin = "memory",
                                                     std::string* error = nullptr);
  // The one error line a caller logs for a bundle that does not open:
  // "AssetBundle load failed! path = <where> with err = <reason>".
  static std::string LoadFailedLine(std::string_view where, std::string_view reason);

  // Unloads the bundle together with every asset loaded from it.
  ~AssetBundle() override;

  bool Contains(std::string_view assetPath) const;
  // Every distinct asset path, in index order.
  std::vector<std::string> GetAllAssetNames() const;

  // The main asset at the path, whatever its type; null when there is none or it cannot be decoded
  // (a damaged payload logs one error line). The same asset is returned on every call.
  Object* LoadAsset(std::string_view assetPath);
  // The first asset of that type at the path (LoadAsset<Sprite> of a texture's path gives its sprite).
  Object* LoadAsset(std::string_view assetPath, AssetType type);
  template <class T>
  T* LoadAsset(std::string_view assetPath) {
    if constexpr (std::is_same_v<T, Object>) {
      return LoadAsset(assetPath);
    } else {
      return static_cast<T*>(LoadAsset(assetPath, T::kAssetType));
    }
  }
  // The main asset and its sub-assets; empty when the path is not in the bundle. Assets that cannot
  // be decoded are left out.
  std::vector<Object*> LoadAssetWithSubAssets(std::string_view assetPath);
  std::vector<Object*> LoadAllAssets();

  // Releases the file and the index. With `unloadAllLoadedObjects` the assets loaded from the
  // bundle are destroyed (their Refs read empty); without, they stay alive, detached from the bundle,
  // until the process ends. Afterwards the bundle holds nothing; loads give null.
  void Unload(bool unloadAllLoadedObjects);
  bool IsUnloaded() const { return unloaded_; }

  std::size_t LoadedAssetCount() const;
  const std::vector<bundle_format::Entry>& Entries() const { return entries_; }
  // Assets kept alive by Unload(false) across all bundles.
  static std::size_t DetachedAssetCount();

 private:
  AssetBundle(std::string name, std::string origin, std::unique_ptr<Source> source,
              std::vector<bundle_format::Entry> entries);
  static std::unique_ptr<AssetBundle> Open(std::unique_ptr<Source> source, std::string origin, std::string* error);
  // The header and index of the bundle in `source`; none with the reason in `error`.
  static std::optional<bundle_format::Index> ReadIndex(Source& source, std::string& error);
  // A whole bundle of up to 64 KiB read from the open file `fd` in one read, its size known from the
  // read; false (and `opened` untouched) for anything else (a larger file, no bundle, no file at
  // all), which is then looked at the long way, its size first.
  static bool ReadSmallBundle(int fd, OpenedFile& opened);

  // The entries at the path (main asset first); empty when none.
  std::span<const std::uint32_t> Find(std::string_view assetPath) const;
  const std::vector<std::uint32_t>& Lookup(bool folded) const;
  Object* LoadEntry(std::uint32_t index);
  // The asset of one entry from its payload (text and audio keep a copy of it as their bytes).
  std::unique_ptr<Object> Decode(const bundle_format::Entry& entry, std::span<const std::uint8_t> payload,
                                 std::string& error);

  std::string origin_;
  std::unique_ptr<Source> source_;
  std::vector<bundle_format::Entry> entries_;
  std::vector<std::unique_ptr<Object>> loaded_;
  // Entry numbers sorted by (path, number) and by (case-folded path, number), each built when first
  // needed: a preload opens every bundle but looks into few, and the folded order serves only misses.
  mutable std::vector<std::uint32_t> byPath_;
  mutable std::vector<std::uint32_t> byFoldedPath_;
  mutable bool byPathBuilt_ = false;
  mutable bool byFoldedPathBuilt_ = false;
  bool unloaded_ = false;
};

}  // namespace nuvo
