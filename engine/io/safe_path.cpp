/*
 * Checks a relative name as text, without touching the file system, and joins accepted names to a
 * folder. Problem returns the first reason for refusal, or an empty view when there is none.
 */
#include "engine/io/safe_path.h"

namespace nuvo {

std::string_view SafePath::Problem(std::string_view name) {
  if (name.empty()) return "empty name";
  if (name.find('\0') != std::string_view::npos) return "NUL character in name";
  if (name.find('\\') != std::string_view::npos) return "backslash in name";
  if (name.front() == '/') return "absolute path";
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    return "drive letter in name";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = name.find('/', start);
    // Whole segments are compared, so "..a" passes while "a/../b" does not; "a//b" and "a/" are
    // refused for an empty segment.
    const std::string_view segment = name.substr(start, end == std::string_view::npos ? name.npos : end - start);
    if (segment.empty()) return "empty path segment";
    if (segment == "..") return "\"..\" segment";
    if (segment == ".") return "\".\" segment";
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return {};
}

std::optional<std::filesystem::path> SafePath::Join(const std::filesystem::path& folder, std::string_view name) {
  // Checked first, because joining an absolute path with `/` would discard `folder`.
  if (!IsSafeRelative(name)) return std::nullopt;
  return folder / std::filesystem::path(name);
}

}  // namespace nuvo
