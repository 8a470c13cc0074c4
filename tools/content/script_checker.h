#pragma once
// The build-time check of the game's Lua scripts: each is compiled (not run), so a release whose
// script has a syntax error is refused by `build` and `verify` instead of breaking on the phones.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace holdfasts::content {

class ScriptChecker {
 public:
  // Whether a file or asset path names a Lua script: it ends with ".lua.txt" or ".lua", in any case.
  static bool IsScript(std::string_view path);
  // Compiles `source` as a text chunk (a leading byte-order mark dropped; binary chunks refused, as
  // the host's loader refuses them). None when it compiles; else "NAME:LINE: message" with `name` as
  // NAME.
  static std::optional<std::string> Check(std::string_view name, std::span<const std::uint8_t> source);
  // Every script among the text assets of a bundle file: one problem per script that does not
  // compile, named "<bundle file name>: <asset path>:LINE: message".
  static std::vector<std::string> CheckBundle(const std::filesystem::path& file);
};

}  // namespace holdfasts::content
