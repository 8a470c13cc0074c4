#pragma once
// Percent-encoding of a text as URI data: every byte other than the unreserved ASCII characters
// (letters, digits, "-", ".", "_", "~") becomes "%" and two upper-case hexadecimal digits. Texts
// are UTF-8, so a character outside ASCII becomes one %XX per byte of its encoding. Used for the
// values the host puts into a query: the error uploader's message, the login exchange's parameters.

#include <string>
#include <string_view>

namespace nuvo {

class UriData {
 public:
  // "a b\"中" -> "a%20b%22%E4%B8%AD".
  static std::string Escape(std::string_view text);
  // True for the characters that stay as they are.
  static bool IsUnreserved(unsigned char c);
};

}  // namespace nuvo
