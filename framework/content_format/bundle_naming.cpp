/*
 * Converts between package paths and assets paths, and derives bundle file names from either.
 */
#include "framework/content_format/bundle_naming.h"

#include "framework/content_format/content_names.h"

namespace holdfasts::content_format {

std::string BundleNaming::ResourceRoot() {
  return ContentNames::AssetsFolder + "/" + ContentNames::ResourcesFolder + "/";
}

std::string BundleNaming::AssetsPath(std::string_view packagePath) { return ResourceRoot() + std::string(packagePath); }

std::optional<std::string> BundleNaming::PackagePath(std::string_view assetsPath) {
  if (!IsAssetsPath(assetsPath)) return std::nullopt;
  return std::string(assetsPath.substr(ResourceRoot().size()));
}

std::optional<std::string> BundleNaming::BundleName(std::string_view assetPath, std::string_view cutAfter) {
  if (assetPath.empty()) return std::nullopt;
  std::string text(assetPath);
  // Under "Assets/" but outside the resource root the path is named as it stands.
  if (text.starts_with(ContentNames::AssetsFolder + "/")) text = PackagePath(text).value_or(text);

  std::string out;
  out.reserve(text.size() + ContentNames::BundleSuffix.size());
  // With cutAfter "Login", "Assets/Resources/UI/Login Panel.prefab" becomes "UI/LoginPanel_prefab"
  // here, then "UI/Login", and ends as "ui/login.assetbundle".
  for (const char c : text) {
    if (c == ' ') continue;
    out += c == '.' ? '_' : c;
  }
  if (!cutAfter.empty()) {
    // Searched after spaces and dots were replaced but before lower-casing, so cutAfter must match
    // that form and its case; the last match counts, and without one nothing is cut.
    const std::size_t at = out.rfind(cutAfter);
    if (at != std::string::npos) out.resize(at + cutAfter.size());
  }
  // Added after the replacement loop, so the suffix keeps its dot.
  out += ContentNames::BundleSuffix;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace holdfasts::content_format
