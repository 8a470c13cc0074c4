#include "tools/content/bundle_inspector.h"

#include <memory>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_bundle_manifest.h"
#include "engine/core/log.h"
#include "engine/io/safe_path.h"
#include "framework/content_format/content_names.h"

namespace holdfasts::content {
namespace {

using content_format::ContentNames;

// Opens a bundle, keeping the reader's error line as the reason instead of printing it.
std::unique_ptr<nuvo::AssetBundle> Open(const std::filesystem::path& file, std::string& error) {
  std::string reason;
  const int id = nuvo::Log::AddReceiver([&](const std::string& text, const std::string&, nuvo::LogType type) {
    if (type == nuvo::LogType::Error && reason.empty()) reason = text;
  });
  std::unique_ptr<nuvo::AssetBundle> bundle = nuvo::AssetBundle::LoadFromFile(file);
  nuvo::Log::RemoveReceiver(id);
  if (!bundle) error = "not a readable asset bundle" + (reason.empty() ? std::string() : " (" + reason + ")");
  return bundle;
}

// The first refused name of the bundle, or empty.
std::string NameProblem(const nuvo::AssetBundle& bundle) {
  if (const std::string_view p = nuvo::SafePath::Problem(bundle.Name()); !p.empty())
    return "refused bundle name \"" + bundle.Name() + "\": " + std::string(p);
  for (const nuvo::bundle_format::Entry& e : bundle.Entries())
    if (const std::string_view p = nuvo::SafePath::Problem(e.path); !p.empty())
      return "refused asset path \"" + e.path + "\": " + std::string(p);
  return {};
}

std::string Size(std::uint64_t bytes) {
  if (bytes < 10 * 1024) return std::to_string(bytes) + " B";
  return std::to_string((bytes + 1023) / 1024) + " KB";
}

}  // namespace

bool BundleInspector::LooksLikeBundleName(const std::string& name) {
  return name.ends_with(ContentNames::BundleSuffix) || name == ContentNames::BundlesFolder;
}

bool BundleInspector::Describe(const std::filesystem::path& file, std::ostream& out, std::string& error) {
  std::unique_ptr<nuvo::AssetBundle> bundle = Open(file, error);
  if (!bundle) return false;
  if (std::string problem = NameProblem(*bundle); !problem.empty()) {
    error = problem;
    return false;
  }
  out << "bundle: " << bundle->Name() << "\n";
  out << "assets: " << bundle->Entries().size() << "\n";
  const nuvo::bundle_format::Entry* manifestEntry = nullptr;
  for (const nuvo::bundle_format::Entry& e : bundle->Entries()) {
    out << "  " << nuvo::AssetTypeName(e.type) << "\t" << Size(e.size) << "\t" << e.path;
    if (!e.name.empty()) out << "  [" << e.name << "]";
    out << "\n";
    if (e.type == nuvo::AssetType::AssetBundleManifest && manifestEntry == nullptr) manifestEntry = &e;
  }
  if (manifestEntry != nullptr) {
    auto* manifest = bundle->LoadAsset<nuvo::AssetBundleManifest>(manifestEntry->path);
    if (manifest == nullptr) {
      error = "the manifest object cannot be read";
      return false;
    }
    out << "manifest: " << manifest->Bundles().size() << " bundles\n";
    for (const auto& info : manifest->Bundles()) {
      out << "  " << info.name << "  " << info.hash.ToString();
      if (!info.dependencies.empty()) {
        out << "  depends on:";
        for (const std::string& d : info.dependencies) out << " " << d;
      }
      if (!info.variant.empty()) out << "  variant: " << info.variant;
      out << "\n";
    }
  }
  return true;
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
