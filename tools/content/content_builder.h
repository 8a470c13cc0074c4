#pragma once
// `build`: turns a resources tree into a bundle folder: one bundle per top-level folder or file
// (finer where the rules file says so), the assets map bundle, the manifest bundle "AssetBundles",
// MD5File.bytes and version.txt. The same tree always gives the same bytes.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/content_format/version_record.h"

namespace holdfasts::content {

struct BuildOptions {
  std::filesystem::path src;
  std::filesystem::path out;
  std::optional<std::string> version;  // none: the MD5 list's digest labels the content
  std::string abUrl;
  std::string appUrl;
  std::string baseCode;
};

struct BuildResult {
  std::filesystem::path bundleFolder;   // OUT/AssetBundles
  std::vector<std::string> bundles;     // bundle names, sorted
  std::size_t assetCount = 0;
  content_format::VersionRecord version;
};

class ContentBuilder {
 public:
  // Builds into a staging folder beside OUT/AssetBundles and swaps it in only when everything
  // succeeded, so a failed build leaves the earlier output as it was. Throws ContentError.
  static BuildResult Build(const BuildOptions& options);
};

}  // namespace holdfasts::content
