#pragma once
// The MD5 list (MD5File.bytes): one "name|md5|size" line per file of a bundle folder, size in
// kilobytes rounded up. The tool writes it and reads it back strictly to publish and verify.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace holdfasts::content {

struct Md5Entry {
  std::string name;  // path relative to the bundle folder, "/" between folders
  std::string md5;   // 32 lower-case hexadecimal digits
  std::int32_t size = 0;  // kilobytes, rounded up
};

class Md5List {
 public:
  // Kilobytes of a file of `bytes` bytes, rounded up (0 for an empty file).
  static std::int32_t KiloBytes(std::uintmax_t bytes);

  // The entry of one file: its digest and size.
  static Md5Entry Describe(const std::filesystem::path& file, std::string name);

  // One line per entry, each ending with "\n", in the order given.
  static std::string Write(const std::vector<Md5Entry>& entries);

  // Reads a list strictly: every non-empty line needs a safe relative name, a 32-digit lower-case
  // digest and a decimal size; names may not repeat. Each problem becomes one text in `problems`
  // ("line 3: ..."); the good lines are returned in order.
  static std::vector<Md5Entry> Parse(std::string_view text, std::vector<std::string>& problems);

  // The name a listed file has on the CDN: "<folder>/<md5>!<file>" or "<md5>!<file>".
  static std::string CdnName(const Md5Entry& entry);
};

}  // namespace holdfasts::content
