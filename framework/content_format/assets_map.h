#pragma once
// The assets map (AssetsMap.bytes): one "bundle|package path" line per asset, saying which bundle
// holds it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace holdfasts::content_format {

struct AssetsMapEntry {
  std::string bundle;       // bundle file name ("ui/login.assetbundle")
  std::string packagePath;  // path under "Assets/Resources/", with its extension
  bool operator==(const AssetsMapEntry&) const = default;
};

struct AssetsMapReading {
  std::vector<AssetsMapEntry> entries;  // in line order, repeats kept (a later line wins)
  struct Problem {
    std::size_t line = 0;  // 1-based
    std::string text;      // the line, which has fewer than two "|"-separated fields
  };
  std::vector<Problem> problems;
};

class AssetsMap {
 public:
  // "\n" or "\r\n" line ends; empty lines are skipped, fields after the second ignored.
  static AssetsMapReading Read(std::string_view text);
  // One "bundle|package path\n" line per entry, in the order given.
  static std::string Write(const std::vector<AssetsMapEntry>& entries);
};

}  // namespace holdfasts::content_format
