#pragma once
// One entry of an MD5 list, and the list's text format: one "name|md5|size" line per file of the
// bundle folder.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zel_Framework {

struct MD5Data {
  // Path relative to the "AssetBundles" folder, "/" between folders; the entry's key.
  std::string name;
  // MD5 digest of the file, 32 lower-case hexadecimal digits.
  std::string md5;
  // Size of the file in kilobytes.
  int size = 0;

  bool operator==(const MD5Data&) const = default;

  // Reads the text of an MD5 list (UTF-8, "\n" or "\r\n" line ends, a leading byte-order mark
  // dropped). Each non-empty line holds name, md5 and size separated by "|"; further fields are
  // ignored; the size is decimal with an optional sign and blanks around it. A name listed on
  // several lines gives one entry, at its first line's position, with its last line's values.
  // Lines are skipped with an error line when they have fewer than three fields
  // ("md5file item length < 3 :<line>") or a size that is no 32-bit decimal integer
  // ("md5file item size is not an integer :<line>").
  // No list (none) when the text holds no line at all (error line "md5 file empty!"), or when a
  // name is not a safe relative path (absolute, "..", a backslash, empty, ...): a list that points
  // outside the bundle folder is refused whole, with an error line naming the line.
  static std::optional<std::vector<MD5Data>> ParseList(std::string_view text);

  // The entries of `remote`, in its order, whose name is missing from `local` or whose md5 differs
  // from the local entry's (exact text comparison; sizes are not compared).
  static std::vector<MD5Data> Differences(const std::vector<MD5Data>& remote, const std::vector<MD5Data>& local);

  // The list text: one "name|md5|size\n" line per entry, in order (what ParseList reads back).
  static std::string FormatList(const std::vector<MD5Data>& entries);

  // The digest a content-addressed file name carries: for a last path segment that begins with 32
  // hexadecimal digits and "!" ("<md5>!version.txt"), those digits in lower case; otherwise none.
  // A query or fragment of a URL is not part of the name.
  static std::optional<std::string> DigestInName(std::string_view nameOrUrl);
};

}  // namespace Zel_Framework
