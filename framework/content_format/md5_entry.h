#pragma once
// One line of an MD5 list: a file of the bundle folder, its digest and its size.

#include <cstdint>
#include <string>

namespace holdfasts::content_format {

struct Md5Entry {
  // Path relative to the bundle folder, "/" between folders; the entry's key.
  std::string name;
  // MD5 digest of the file, 32 lower-case hexadecimal digits.
  std::string md5;
  // Size of the file in kilobytes, rounded up.
  std::int32_t size = 0;

  bool operator==(const Md5Entry&) const = default;
};

}  // namespace holdfasts::content_format
