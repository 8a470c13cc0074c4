#pragma once
// The optional rules file of a resources tree (bundle-rules.txt at its top): which folders form
// finer bundles, extra sprites cut from textures, and the dependencies recorded in the manifest.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/rect.h"

namespace holdfasts::content {

class BundleRules {
 public:
  static constexpr std::string_view kFileName = "bundle-rules.txt";

  struct Sprite {
    std::string texture;  // package path of the PNG
    std::string name;
    nuvo::Rect rect;
    float pivotX = 0.5f;
    float pivotY = 0.5f;
  };

  // Reads `src`/bundle-rules.txt; no file means no rules. Throws ContentError naming the line.
  static BundleRules Load(const std::filesystem::path& src);
  static BundleRules Parse(std::string_view text);

  // The package path of the folder or file whose bundle holds the asset at `packagePath`: the most
  // specific "bundle" or "split" rule that covers it, else its top-level folder or file.
  std::string UnitOf(std::string_view packagePath) const;

  // Whether the rules leave the file at `packagePath` out of every bundle ("exclude" lines).
  bool Excluded(std::string_view packagePath) const;

  const std::vector<std::string>& BundlePaths() const { return bundles_; }
  const std::vector<std::string>& ExcludedPaths() const { return excludes_; }
  const std::vector<std::string>& SplitPaths() const { return splits_; }
  const std::vector<Sprite>& Sprites() const { return sprites_; }
  // Bundle name → bundle names it depends on, as written.
  const std::map<std::string, std::vector<std::string>>& Dependencies() const { return depends_; }

 private:
  std::vector<std::string> bundles_;
  std::vector<std::string> splits_;
  std::vector<std::string> excludes_;
  std::vector<Sprite> sprites_;
  std::map<std::string, std::vector<std::string>> depends_;
};

}  // namespace holdfasts::content
