#pragma once
// The MD5 list (MD5File.bytes): one "name|md5|size" line per file of a bundle folder. One parser
// with three sets of reading rules, the writer, and the comparison of two lists.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/content_format/md5_entry.h"

namespace holdfasts::content_format {

// The reading rules. Every mode splits fields at "|", ignores fields after the third and skips
// empty lines.
enum class Md5ListMode {
  // What the tools accept (publish, verify): "\n" or "\r\n" line ends; every line needs a safe
  // relative name, a digest of 32 lower-case hexadecimal digits and a kilobyte count (decimal, an
  // optional "+", blanks and tabs around it); a name may not repeat. Each bad line is a problem and is
  // left out; the good lines are read in order.
  Strict,
  // What the host accepts from the CDN: a leading byte-order mark is dropped; "\n" or "\r\n" line
  // ends; a line with fewer than three fields, or whose size is no non-negative 32-bit decimal
  // integer (an optional sign, blanks around it), is a problem and is left out; the digest is taken as it
  // stands. A name that is not a safe relative path refuses the whole list, as does a text without
  // any line. A name listed on several lines gives one entry, at its first line's position, with its
  // last line's values.
  Lenient,
  // How the host walks its own installed list (unpacking, preloading): a leading byte-order mark is
  // dropped; "\n", "\r\n" and a lone "\r" end a line; every non-empty line gives an entry in list
  // order, repeats kept; the name is the first field, the digest the second (empty when missing),
  // the size the leading digits of the third (0 when missing or not a number). Never a problem.
  Preload,
};

struct Md5ListProblem {
  enum class Kind {
    TooFewFields,  // fewer than three "|"-separated fields
    UnsafeName,    // the name is not a safe relative path; `detail` says why
    BadDigest,     // the digest is not 32 lower-case hexadecimal digits
    BadSize,       // the size is not a kilobyte count
    Repeated,      // the name was listed on an earlier line
    Empty,         // the text holds no line at all (line 0)
  };
  std::size_t line = 0;  // 1-based line number
  Kind kind = Kind::TooFewFields;
  std::string text;    // the line as read, without its line end
  std::string value;   // the field at fault (name, digest or size), as read
  std::string detail;  // for UnsafeName: the reason
  // "line 3: ...": the problem in words, for a person fixing the file.
  std::string Describe() const;
};

struct Md5ListReading {
  std::vector<Md5Entry> entries;
  std::vector<Md5ListProblem> problems;
  // Lenient mode only: the list as a whole is not usable (an unsafe or overlong name, or no line at all);
  // `entries` is then empty.
  bool refused = false;
};

class Md5List {
 public:
  // Limits on a listed name (Strict and Lenient rules): a name becomes a path, so beyond being a safe
  // relative path it must fit every file system and hold no control character (bytes below 0x20 and
  // 0x7F). A name past them is an UnsafeName problem, so the host refuses such a list before it
  // downloads anything.
  static constexpr std::size_t MaxNameSegmentBytes = 255;
  static constexpr std::size_t MaxNameBytes = 1024;

  static Md5ListReading Read(std::string_view text, Md5ListMode mode);

  // The entries of an installed list in list order, repeats kept (Preload rules); with an
  // `extension` (".assetbundle") only the names that end in it.
  static std::vector<Md5Entry> ReadForPreload(std::string_view text, std::string_view extension = {});
  // A name's extension as std::filesystem::path gives it (from the last "." of its last segment, not
  // when that "." leads the segment), without making a path of it: a preload asks it of every line.
  static std::string_view Extension(std::string_view name);

  // One "name|md5|size\n" line per entry, in the order given (what every mode reads back).
  static std::string Write(const std::vector<Md5Entry>& entries);

  // The entries of `remote`, in its order, whose name is missing from `local` or whose digest
  // differs from the local entry's (exact text comparison; sizes are not compared).
  static std::vector<Md5Entry> Differences(const std::vector<Md5Entry>& remote, const std::vector<Md5Entry>& local);

  // Kilobytes of a file of `bytes` bytes, rounded up (0 for an empty file).
  static std::int32_t KiloBytes(std::uintmax_t bytes);
};

}  // namespace holdfasts::content_format
