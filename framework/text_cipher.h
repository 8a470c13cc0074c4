#pragma once
// The text cipher the scripts use for small secrets at rest: AES-ECB with PKCS#7 padding, the
// ciphertext carried as standard Base64.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zel_Framework {

class TextCipher {
 public:
  // The key's bytes must number 16, 24 or 32. Bad keys, bad Base64 and damaged data throw
  // std::runtime_error saying which.
  static std::string Encrypt(std::span<const std::uint8_t> plain, const std::string& key);
  static std::vector<std::uint8_t> Decrypt(std::string_view base64, const std::string& key);

  // Standard alphabet with "=" padding; decoding requires the padding and skips blanks, tabs and
  // line breaks.
  static std::string Base64Encode(std::span<const std::uint8_t> bytes);
  static std::vector<std::uint8_t> Base64Decode(std::string_view text);
};

}  // namespace Zel_Framework
