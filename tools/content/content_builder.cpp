/*
 * Builds a folder of source files into asset bundles, with an assets map, a manifest, an MD5 list
 * and a version record beside them. ContentBuilder::Build loads the rules, collects the files they
 * let through, and checks rules, scripts and bundle names before it creates the output folder.
 * Assets are grouped by the unit the rules give them, and each group becomes one bundle in a
 * staging folder. Each later product is computed from the earlier ones: the map from the bundle
 * members, the manifest from the bundle hashes, the MD5 list from the files on disk, the version
 * record from the list's digest. Renames then put the staging folder in place of the previous
 * output.
 */
#include "tools/content/content_builder.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/assets/asset_bundle_writer.h"
#include "engine/assets/hash128.h"
#include "engine/assets/material.h"
#include "engine/assets/shader.h"
#include "engine/image/png_codec.h"
#include "engine/io/atomic_file.h"
#include "engine/io/files.h"
#include "engine/io/safe_path.h"
#include "framework/content_format/assets_map.h"
#include "framework/content_format/bundle_naming.h"
#include "framework/content_format/content_names.h"
#include "framework/content_format/md5_digest.h"
#include "framework/content_format/md5_list.h"
#include "tools/content/bundle_rules.h"
#include "tools/content/content_error.h"
#include "tools/content/script_checker.h"

namespace holdfasts::content {
namespace fs = std::filesystem;
using content_format::BundleNaming;
using content_format::ContentNames;
using content_format::Md5Digest;
using content_format::Md5Entry;
using content_format::Md5List;

namespace {

// One file to bundle: packagePath is relative to the resources folder with forward slashes and is
// what rules and lists see; file is the path it is read from.
struct SourceAsset {
  std::string packagePath;
  fs::path file;
};

// Units and the assets map's own file name both pass through here, so Build can compare the
// resulting names directly.
std::string BundleNameOf(const std::string& unit) {
  return *BundleNaming::BundleName(BundleNaming::AssetsPath(unit));
}

// ASCII only and independent of the locale: bytes outside A-Z, such as those of UTF-8 names, stay
// as they are.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A package path the list formats and the bundle folder can carry safely.
void CheckPackagePath(const std::string& path) {
  if (const std::string_view problem = nuvo::SafePath::Problem(path); !problem.empty())
    throw ContentError("refused asset path \"" + path + "\": " + std::string(problem));
  if (path.find_first_of("|\r\n") != std::string::npos)
    throw ContentError("refused asset path \"" + path + "\": \"|\" and line breaks cannot appear in the MD5 list or the assets map; rename the file");
}

// True when any segment of the path starts with a dot, folders included. For "ui/.cache/a.png" the
// check at 0 sees "u", the slash at 2 moves it to 3, and the dot there hides the file; "ui/a.png"
// passes because its dot is inside a segment.
bool Hidden(const std::string& relative) {
  for (std::size_t at = 0;;) {
    if (relative[at] == '.') return true;
    const std::size_t slash = relative.find('/', at);
    if (slash == std::string::npos) return false;
    at = slash + 1;
  }
}

std::vector<SourceAsset> CollectAssets(const fs::path& src, const BundleRules& rules) {
  std::string error;
  const auto files = nuvo::Files::ListFiles(src, true, &error);
  if (!files) throw ContentError("cannot read the resources folder: " + error);
  std::vector<SourceAsset> out;
  for (const fs::path& file : *files) {
    const std::string relative = fs::relative(file, src).generic_string();
    // Skipped files never reach the path check below, so a hidden or excluded file with an
    // unusable name does not stop the build.
    if (relative == BundleRules::kFileName || Hidden(relative) || rules.Excluded(relative)) continue;
    CheckPackagePath(relative);
    out.push_back({relative, file});
  }
  // Sorting makes the order of assets within a bundle and in the assets map independent of the
  // order in which the file system lists files.
  std::sort(out.begin(), out.end(), [](const SourceAsset& a, const SourceAsset& b) { return a.packagePath < b.packagePath; });
  return out;
}

nuvo::Bytes ReadBytes(const fs::path& file) {
  std::string error;
  std::optional<nuvo::Bytes> bytes = nuvo::Files::ReadAllBytes(file, &error);
  if (!bytes) throw ContentError("cannot read " + file.string() + ": " + error);
  return std::move(*bytes);
}

// Cuts at the last slash and then the last dot: "ui/icons/star.big.png" gives "star.big". Without
// a slash, rfind's npos plus 1 wraps to 0 and the whole path is the name; without a dot the whole
// name is kept.
std::string FileStem(const std::string& packagePath) {
  std::string name = packagePath.substr(packagePath.rfind('/') + 1);
  return name.substr(0, name.rfind('.'));
}

// Adds one source file as the asset its extension says.
void AddAsset(nuvo::AssetBundleWriter& writer, const SourceAsset& asset, const BundleRules& rules) {
  const std::string assetPath = BundleNaming::AssetsPath(asset.packagePath);
  // Lowercased for the extension tests only; the asset path and the sprite name keep the case of
  // the file.
  const std::string lower = Lower(asset.packagePath);
  const nuvo::Bytes bytes = ReadBytes(asset.file);
  const std::string text(bytes.begin(), bytes.end());
  bool ok = true;
  if (lower.ends_with(".png")) {
    ok = writer.AddTexture(assetPath, bytes);
    if (ok) {
      int width = 0, height = 0;
      if (!nuvo::PngCodec::ReadSize(bytes, width, height)) throw ContentError(asset.packagePath + ": not a PNG file");
      // Every texture carries a sprite of its whole area, named after the file, so images can show it.
      ok = writer.AddSprite(assetPath, FileStem(asset.packagePath),
                            nuvo::Rect{0, 0, static_cast<float>(width), static_cast<float>(height)});
      // Extra sprites match their texture by exact, case-sensitive path. Testing ok in the loop
      // stops further adds after a failure, so the error reported at the end belongs to the add
      // that failed.
      for (const BundleRules::Sprite& s : rules.Sprites())
        if (ok && s.texture == asset.packagePath) ok = writer.AddSprite(assetPath, s.name, s.rect, s.pivotX, s.pivotY);
    }
  } else if (lower.ends_with(".prefab") || lower.ends_with(".prefab.json")) {
    // The longer suffix is tested here because a plain ".json" file falls through to the last
    // branch and becomes a text asset.
    ok = writer.AddPrefab(assetPath, text);
  } else if (lower.ends_with(".mat")) {
    std::string error;
    const std::optional<nuvo::MaterialDescriptor> material = nuvo::Material::FromPayload(text, &error);
    if (!material) throw ContentError(asset.packagePath + ": not a material description: " + error);
    ok = writer.AddMaterial(assetPath, *material);
  } else if (lower.ends_with(".wav") || lower.ends_with(".ogg")) {
    ok = writer.AddAudioClip(assetPath, bytes);
  } else if (lower.ends_with(".shader")) {
    const nuvo::Shader::File shader = nuvo::Shader::ParseFile(text);
    ok = writer.AddShader(assetPath, shader.name, shader.source);
  } else {
    // Any other extension, scripts included, is stored byte for byte as a text asset.
    ok = writer.AddTextAsset(assetPath, std::span<const std::uint8_t>(bytes));
  }
  if (!ok) throw ContentError(asset.packagePath + ": " + writer.Error());
}

// An MD5 digest is 128 bits, so its text form parses straight into a Hash128.
nuvo::Hash128 HashOf(const nuvo::Bytes& bytes) {
  return *nuvo::Hash128::Parse(Md5Digest::OfBytes(bytes));
}

// A name may contain slashes, so the parent of the target is created rather than just the folder.
// Commit runs only if Write succeeded.
void WriteFileIn(const fs::path& folder, const std::string& name, std::span<const std::uint8_t> bytes) {
  const fs::path target = folder / name;
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) throw ContentError("cannot create folder " + target.parent_path().string() + ": " + ec.message());
  nuvo::AtomicFile file(target);
  if (!file.Write(bytes) || !file.Commit()) throw ContentError("cannot write " + target.string() + ": " + file.Error());
}

// A view, not a copy: the text must outlive the use of the span.
std::span<const std::uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A folder removed again unless it was handed on.
class StagingFolder {
 public:
  // Clears the path before creating it, because Build lists whatever the folder holds in the MD5
  // list.
  explicit StagingFolder(fs::path path) : path_(std::move(path)) {
    std::error_code ec;
    fs::remove_all(path_, ec);
    fs::create_directories(path_, ec);
    if (ec) throw ContentError("cannot create " + path_.string() + ": " + ec.message());
  }
  // Also runs while a ContentError unwinds, so it uses the error_code overload, which does not
  // throw on file system errors.
  ~StagingFolder() {
    std::error_code ec;
    if (!released_) fs::remove_all(path_, ec);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  const fs::path& Path() const { return path_; }
  // To be called only once the folder has been renamed to its final place; until then any
  // exception has to remove it.
  void Release() { released_ = true; }

 private:
  fs::path path_;
  bool released_ = false;
};

// Every script of the tree compiles; otherwise one "file:line: message" per broken script.
void CheckScripts(const std::vector<SourceAsset>& assets) {
  // Problems are gathered over the whole tree before throwing, so one run reports all broken
  // scripts.
  std::string problems;
  std::size_t count = 0;
  for (const SourceAsset& asset : assets) {
    if (!ScriptChecker::IsScript(asset.packagePath)) continue;
    if (auto problem = ScriptChecker::Check(asset.packagePath, ReadBytes(asset.file))) {
      problems += "\n  " + *problem;
      ++count;
    }
  }
  if (count > 0)
    throw ContentError(std::to_string(count) + (count == 1 ? " script does" : " scripts do") +
                       " not compile; fix the syntax and build again:" + problems);
}

// Catches rules left behind by a rename or a typo. Bundle, exclude and split paths are looked up
// on disk, since excluded files are missing from assets. Sprites are looked up in assets, since
// their texture must really be bundled: a sprite on an excluded PNG is refused.
void CheckRulesAgainstTree(const BundleRules& rules, const fs::path& src, const std::vector<SourceAsset>& assets) {
  const std::string file(BundleRules::kFileName);
  for (const std::string& p : rules.BundlePaths())
    if (!fs::exists(src / p)) throw ContentError(file + ": \"bundle " + p + "\" names nothing in the resources folder");
  for (const std::string& p : rules.ExcludedPaths())
    if (!fs::exists(src / p)) throw ContentError(file + ": \"exclude " + p + "\" names nothing in the resources folder");
  for (const std::string& p : rules.SplitPaths())
    if (!fs::is_directory(src / p)) throw ContentError(file + ": \"split " + p + "\" is not a folder of the resources folder");
  for (const BundleRules::Sprite& s : rules.Sprites()) {
    const bool found = std::any_of(assets.begin(), assets.end(), [&](const SourceAsset& a) {
      return a.packagePath == s.texture && Lower(a.packagePath).ends_with(".png");
    });
    if (!found) throw ContentError(file + ": sprite \"" + s.name + "\" names \"" + s.texture + "\", which is no PNG file of the resources folder");
  }
}

}  // namespace

BuildResult ContentBuilder::Build(const BuildOptions& options) {
  std::error_code ec;
  if (!fs::is_directory(options.src, ec))
    throw ContentError("resources folder " + options.src.string() + " does not exist or is not a folder");
  // The output may not lie inside the tree (it would be bundled next time), nor the tree inside the
  // bundle folder that the build replaces.
  auto inside = [](const fs::path& inner, const fs::path& outer) {
    // Compares whole path components, and weakly_canonical also accepts an output folder that does
    // not exist yet. With outer "/w/res", inner "/w/res/out" uses up all of outer and counts as
    // inside, as does "/w/res" itself; "/w/res2" differs at the last component and does not,
    // though a string prefix test would match it.
    const fs::path a = fs::weakly_canonical(inner), b = fs::weakly_canonical(outer);
    auto [end, _] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return end == b.end();
  };
  if (inside(options.out, options.src))
    throw ContentError("output folder " + options.out.string() + " lies inside the resources folder " +
                       options.src.string() + "; choose an output folder outside it");
  // Only the bundle folder is off limits: resources in "/w/res" with output "/w" are fine.
  if (inside(options.src, options.out / ContentNames::BundlesFolder))
    throw ContentError("resources folder " + options.src.string() + " lies inside " +
                       (options.out / ContentNames::BundlesFolder).string() + ", which the build replaces");
  const BundleRules rules = BundleRules::Load(options.src);
  const std::vector<SourceAsset> assets = CollectAssets(options.src, rules);
  if (assets.empty()) throw ContentError("resources folder " + options.src.string() + " holds no files to bundle");
  // This and the script check run before anything is written, so a failure here leaves the
  // previous build untouched.
  CheckRulesAgainstTree(rules, options.src, assets);
  CheckScripts(assets);

  // Assign every asset to its bundle; two folders that give one bundle name are an error.
  const std::string assetsMapBundle = BundleNameOf(ContentNames::AssetsMapFile);
  std::map<std::string, std::string> unitOfBundle;  // bundle name → unit
  // The pointers refer to elements of assets, which is const and outlives this map. The ordered
  // map also makes the bundles come out in name order.
  std::map<std::string, std::vector<const SourceAsset*>> bundles;
  for (const SourceAsset& asset : assets) {
    const std::string unit = rules.UnitOf(asset.packagePath);
    const std::string name = BundleNameOf(unit);
    if (name == assetsMapBundle)
      throw ContentError("\"" + unit + "\" would be bundled as " + name +
                         ", the name of the generated assets map bundle; rename or move it");
    // emplace leaves an existing entry alone and returns it. The second file of a unit finds its
    // own unit there, which is normal; only a different unit under the same name is a clash.
    auto [it, inserted] = unitOfBundle.emplace(name, unit);
    if (!inserted && it->second != unit)
      throw ContentError("\"" + it->second + "\" and \"" + unit + "\" both give the bundle name " + name +
                         " (blanks are dropped, dots become \"_\", case is ignored); rename one of them");
    bundles[name].push_back(&asset);
  }
  // Both ends of a dependency must be bundles of this build. The assets map bundle is allowed by
  // name because it is generated later and is not in bundles.
  for (const auto& [from, to] : rules.Dependencies()) {
    if (!bundles.contains(from) && from != assetsMapBundle)
      throw ContentError(std::string(BundleRules::kFileName) + ": \"depends " + from + "\": this build makes no bundle of that name");
    for (const std::string& name : to) {
      if (name == from) throw ContentError(std::string(BundleRules::kFileName) + ": bundle " + name + " cannot depend on itself");
      if (!bundles.contains(name) && name != assetsMapBundle)
        throw ContentError(std::string(BundleRules::kFileName) + ": \"depends " + from + "\" names " + name +
                           ", which this build does not make");
    }
  }

  fs::create_directories(options.out, ec);
  if (ec) throw ContentError("cannot create output folder " + options.out.string() + ": " + ec.message());
  const fs::path finalFolder = options.out / ContentNames::BundlesFolder;
  // Staging sits in the output folder itself, so the final step can be a rename instead of a copy.
  // The process id keeps two builds running at once from sharing a folder.
  StagingFolder staging(options.out / ("." + ContentNames::BundlesFolder + ".build-" + std::to_string(::getpid())));

  // The bundles, then the assets map, then the manifest of both.
  std::vector<nuvo::AssetBundleManifest::BundleInfo> infos;
  std::vector<content_format::AssetsMapEntry> assetsMap;
  BuildResult result;
  for (const auto& [name, members] : bundles) {
    nuvo::AssetBundleWriter writer(name);
    for (const SourceAsset* asset : members) {
      AddAsset(writer, *asset, rules);
      assetsMap.push_back({name, asset->packagePath});
    }
    std::string error;
    const std::optional<nuvo::Bytes> bytes = writer.Build(&error);
    if (!bytes) throw ContentError("bundle " + name + ": " + error);
    WriteFileIn(staging.Path(), name, *bytes);
    // The hash covers the finished bundle bytes. Dependencies stay empty here and are filled in
    // once all infos are known.
    infos.push_back({name, HashOf(*bytes), {}, {}});
    result.bundles.push_back(name);
    // Counts source files; the generated map and the sprites added to textures are not included.
    result.assetCount += members.size();
  }
  {
    // Built after the loop because only then is assetsMap complete. It gets an info entry like
    // other bundles but does not list itself in the map.
    nuvo::AssetBundleWriter writer(assetsMapBundle);
    if (!writer.AddTextAsset(BundleNaming::AssetsPath(ContentNames::AssetsMapFile),
                             std::string_view(content_format::AssetsMap::Write(assetsMap))))
      throw ContentError("assets map: " + writer.Error());
    std::string error;
    const std::optional<nuvo::Bytes> bytes = writer.Build(&error);
    if (!bytes) throw ContentError("assets map bundle: " + error);
    WriteFileIn(staging.Path(), assetsMapBundle, *bytes);
    infos.push_back({assetsMapBundle, HashOf(*bytes), {}, {}});
    result.bundles.push_back(assetsMapBundle);
  }
  // The assets map bundle was appended last, so the infos need sorting again.
  std::sort(infos.begin(), infos.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  for (auto& info : infos)
    if (auto it = rules.Dependencies().find(info.name); it != rules.Dependencies().end()) {
      // The set drops repeated names and orders the rest: "b, a, b" becomes "a, b".
      std::set<std::string> unique(it->second.begin(), it->second.end());
      info.dependencies.assign(unique.begin(), unique.end());
    }
  {
    // The manifest bundle is named after the bundle folder. It needs the hashes of all other
    // bundles, so it comes last, and it appears neither in infos nor in result.bundles.
    nuvo::AssetBundleWriter writer(ContentNames::BundlesFolder);
    if (!writer.AddManifest(infos)) throw ContentError("manifest: " + writer.Error());
    std::string error;
    const std::optional<nuvo::Bytes> bytes = writer.Build(&error);
    if (!bytes) throw ContentError("manifest bundle: " + error);
    WriteFileIn(staging.Path(), ContentNames::BundlesFolder, *bytes);
  }
  std::sort(result.bundles.begin(), result.bundles.end());

  // The MD5 list names every file of the folder; the version record names the list by its digest.
  std::string error;
  // Listed before the MD5 list and the version file are written, so neither is an entry, while the
  // manifest bundle is. The list could not hold its own digest anyway.
  const auto files = nuvo::Files::ListFiles(staging.Path(), true, &error);
  if (!files) throw ContentError("cannot list the built bundles: " + error);
  std::vector<Md5Entry> entries;
  for (const fs::path& file : *files)
    entries.push_back({fs::relative(file, staging.Path()).generic_string(), Md5Digest::OfFile(file),
                       Md5List::KiloBytes(fs::file_size(file))});
  // The digest is taken over the list's text, so entry order must not depend on the directory
  // listing: the same files have to give the same digest.
  std::sort(entries.begin(), entries.end(), [](const Md5Entry& a, const Md5Entry& b) { return a.name < b.name; });
  const std::string md5Text = Md5List::Write(entries);
  WriteFileIn(staging.Path(), ContentNames::Md5ListFile, AsBytes(md5Text));

  const std::string listDigest = Md5Digest::OfText(md5Text);
  content_format::VersionRecord& v = result.version;
  // Without an explicit version the list's digest serves as the label, so it changes whenever a
  // listed file changes.
  v.version = options.version.value_or(listDigest);
  v.base_code = options.baseCode;
  v.app_url = options.appUrl;
  v.ab_url = options.abUrl;
  // The record refers to the list under a digest-prefixed name, while the file in this folder
  // keeps its plain name.
  v.md5file = listDigest + ContentNames::DigestSeparator + ContentNames::Md5ListFile;
  WriteFileIn(staging.Path(), ContentNames::VersionFile, AsBytes(v.ToJson()));

  // Swap the new folder in; the old one goes only after the new one is in place.
  const fs::path old = options.out / ("." + ContentNames::BundlesFolder + ".old-" + std::to_string(::getpid()));
  // A leftover folder under this name would make the rename below fail, since a directory cannot
  // be renamed over a non-empty one. The same rule is why the earlier output is moved aside first.
  fs::remove_all(old, ec);
  const bool hadOld = fs::exists(finalFolder);
  if (hadOld) {
    fs::rename(finalFolder, old, ec);
    if (ec) throw ContentError("cannot move the earlier " + finalFolder.string() + " aside: " + ec.message());
  }
  fs::rename(staging.Path(), finalFolder, ec);
  if (ec) {
    // A separate error_code for the way back, so ec still holds the reason of the failed rename
    // for the message.
    std::error_code back;
    if (hadOld) fs::rename(old, finalFolder, back);
    throw ContentError("cannot put the new bundle folder in place at " + finalFolder.string() + ": " + ec.message());
  }
  // From here the staging path no longer exists and the bundles belong to the final folder.
  staging.Release();
  // The result is ignored: the new folder is already in place, so failing to delete the old one
  // does not fail the build.
  if (hadOld) fs::remove_all(old, ec);
  result.bundleFolder = finalFolder;
  return result;
}

}  // namespace holdfasts::content
