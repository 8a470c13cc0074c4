#pragma once
// Checks names that come from outside (downloaded lists, bundle indexes) before they become paths,
// so that a hostile name can never reach a file outside the folder it is meant for.

#include <filesystem>
#include <optional>
#include <string_view>

namespace nuvo {

class SafePath {
 public:
  // Why `name` is not a safe relative path ("empty name", "absolute path", ...), or empty when it
  // is one: "/"-separated segments, none empty, "." or "..", no backslash, no NUL, no drive letter.
  static std::string_view Problem(std::string_view name);
  static bool IsSafeRelative(std::string_view name) { return Problem(name).empty(); }
  // `folder` joined with `name`, or none when `name` is not a safe relative path.
  static std::optional<std::filesystem::path> Join(const std::filesystem::path& folder, std::string_view name);
};

}  // namespace nuvo
