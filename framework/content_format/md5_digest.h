#pragma once
// MD5 digests as 32 lower-case hexadecimal digits: of a text, of a file, or fed piece by piece (a
// download can be hashed while it streams in).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace holdfasts::content_format {

class Md5Digest {
 public:
  // Failures of the digest library or of reading a file throw std::runtime_error saying what failed.
  Md5Digest();
  ~Md5Digest();
  Md5Digest(Md5Digest&&) noexcept;
  Md5Digest& operator=(Md5Digest&&) noexcept;

  void Update(std::span<const std::uint8_t> bytes);
  void Update(std::string_view text);
  // The digest of everything fed so far; the object starts over afterwards.
  std::string Finish();

  static std::string OfText(std::string_view text);
  static std::string OfBytes(std::span<const std::uint8_t> bytes);
  // Reads the file in blocks; it never sits in memory whole.
  static std::string OfFile(const std::filesystem::path& file);

  // Whether `text` is a digest as this class writes it.
  static bool IsDigest(std::string_view text);

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

}  // namespace holdfasts::content_format
