/*
 * Opens an asset bundle and turns it into a plain description, printed as text or JSON, or checks
 * it against the name it is listed under. Both ways start with the same two steps: the bundle must
 * load, and its own name and asset paths must pass the safe-path check. Nothing is described from
 * a bundle that fails either one. Failures come back as text, through an error string or the
 * return value, and no state is kept between calls.
 */
#include "tools/content/bundle_inspector.h"

#include <memory>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_bundle_manifest.h"
#include "engine/io/safe_path.h"
#include "engine/json/json.h"
#include "framework/content_format/content_names.h"

namespace holdfasts::content {
namespace {

using content_format::ContentNames;

// Opens a bundle; when it does not open, `error` says why.
std::unique_ptr<nuvo::AssetBundle> Open(const std::filesystem::path& file, std::string& error) {
  std::string reason;
  std::unique_ptr<nuvo::AssetBundle> bundle = nuvo::AssetBundle::LoadFromFile(file, &reason);
  if (!bundle) error = "not a readable asset bundle (" + reason + ")";
  return bundle;
}

// The first refused name of the bundle, or empty.
std::string NameProblem(const nuvo::AssetBundle& bundle) {
  // The bundle's own name is judged before its entries, and the search stops at the first refusal,
  // so a caller gets one problem even when several names are bad.
  if (const std::string_view p = nuvo::SafePath::Problem(bundle.Name()); !p.empty())
    return "refused bundle name \"" + bundle.Name() + "\": " + std::string(p);
  for (const nuvo::bundle_format::Entry& e : bundle.Entries())
    if (const std::string_view p = nuvo::SafePath::Problem(e.path); !p.empty())
      return "refused asset path \"" + e.path + "\": " + std::string(p);
  return {};
}

std::string Size(std::uint64_t bytes) {
  // Small sizes stay exact; from 10240 bytes on they round up to whole KB, so 10239 prints as
  // 10239 B, 10240 as 10 KB and 10241 as 11 KB.
  if (bytes < 10 * 1024) return std::to_string(bytes) + " B";
  return std::to_string((bytes + 1023) / 1024) + " KB";
}

}  // namespace

bool BundleInspector::LooksLikeBundleName(const std::string& name) {
  return name.ends_with(ContentNames::BundleSuffix) || name == ContentNames::BundlesFolder;
}

std::optional<BundleDescription> BundleInspector::Inspect(const std::filesystem::path& file, std::string& error) {
  std::unique_ptr<nuvo::AssetBundle> bundle = Open(file, error);
  if (!bundle) return std::nullopt;
  if (std::string problem = NameProblem(*bundle); !problem.empty()) {
    error = problem;
    return std::nullopt;
  }
  BundleDescription out;
  out.name = bundle->Name();
  const nuvo::bundle_format::Entry* manifestEntry = nullptr;
  for (const nuvo::bundle_format::Entry& e : bundle->Entries()) {
    out.assets.push_back({nuvo::AssetTypeName(e.type), e.size, e.path, e.name});
    // Only the first manifest entry is used; its content is loaded after the loop, once the asset
    // list is complete.
    if (e.type == nuvo::AssetType::AssetBundleManifest && manifestEntry == nullptr) manifestEntry = &e;
  }
  if (manifestEntry != nullptr) {
    auto* manifest = bundle->LoadAsset<nuvo::AssetBundleManifest>(manifestEntry->path);
    // A manifest entry that is listed but cannot be loaded fails the whole inspection, so
    // isManifest is true only when the recorded bundles could be read.
    if (manifest == nullptr) {
      error = "the manifest object cannot be read";
      return std::nullopt;
    }
    out.isManifest = true;
    for (const auto& info : manifest->Bundles())
      out.manifest.push_back({info.name, info.hash.ToString(), info.dependencies, info.variant});
  }
  return out;
}

bool BundleInspector::Describe(const std::filesystem::path& file, std::ostream& out, std::string& error) {
  // Inspect runs to its end before the first write, so a refused bundle leaves the stream
  // untouched.
  const std::optional<BundleDescription> d = Inspect(file, error);
  if (!d) return false;
  out << "bundle: " << d->name << "\n";
  out << "assets: " << d->assets.size() << "\n";
  for (const auto& a : d->assets) {
    out << "  " << a.type << "\t" << Size(a.size) << "\t" << a.path;
    if (!a.name.empty()) out << "  [" << a.name << "]";
    out << "\n";
  }
  if (d->isManifest) {
    out << "manifest: " << d->manifest.size() << " bundles\n";
    for (const auto& info : d->manifest) {
      out << "  " << info.name << "  " << info.hash;
      if (!info.dependencies.empty()) {
        out << "  depends on:";
        for (const std::string& dep : info.dependencies) out << " " << dep;
      }
      if (!info.variant.empty()) out << "  variant: " << info.variant;
      out << "\n";
    }
  }
  return true;
}

std::string BundleInspector::ToJson(const BundleDescription& d) {
  nuvo::OrderedJson out;
  out["bundle"] = d.name;
  out["assets"] = nuvo::OrderedJson::array();
  for (const auto& a : d.assets)
    out["assets"].push_back({{"type", a.type}, {"size", a.size}, {"path", a.path}, {"name", a.name}});
  if (d.isManifest) {
    out["manifest"] = nuvo::OrderedJson::array();
    for (const auto& m : d.manifest)
      out["manifest"].push_back({{"name", m.name}, {"hash", m.hash}, {"dependencies", m.dependencies}, {"variant", m.variant}});
  } else {
    // A null marks a bundle without a manifest, while a manifest that records no bundles gives an
    // empty array.
    out["manifest"] = nullptr;
  }
  return nuvo::Json::Dump(out);
}

std::string BundleInspector::CheckBundle(const std::filesystem::path& file, const std::string& expectedName) {
  std::string error;
  std::unique_ptr<nuvo::AssetBundle> bundle = Open(file, error);
  if (!bundle) return error;
  if (std::string problem = NameProblem(*bundle); !problem.empty()) return problem;
  if (bundle->Name() != expectedName)
    return "the bundle calls itself \"" + bundle->Name() + "\" but is listed as \"" + expectedName + "\"";
  return {};
}

}  // namespace holdfasts::content
