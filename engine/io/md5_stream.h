#pragma once
// An MD5 digest fed piece by piece, so a download or a copy is checked as it streams instead of
// being read again afterwards.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nuvo {

class Md5Stream {
 public:
  Md5Stream();
  ~Md5Stream();
  Md5Stream(Md5Stream&& other) noexcept;
  Md5Stream& operator=(Md5Stream&& other) noexcept;
  Md5Stream(const Md5Stream&) = delete;
  Md5Stream& operator=(const Md5Stream&) = delete;

  void Update(std::span<const std::uint8_t> bytes);
  void Update(std::string_view text);
  // Starts over, as if nothing had been fed.
  void Reset();
  // The digest of everything fed so far as 32 lower-case hexadecimal digits; feeding may go on.
  std::string HexDigest() const;

  // The digest of a whole file read in pieces; none when it cannot be read.
  static std::optional<std::string> OfFile(const std::string& path);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace nuvo
