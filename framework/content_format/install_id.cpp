/*
 * Makes install ids and decides which staged rollouts reach them. Generate turns random bytes into
 * hex text, while Bucket hashes that text to a stable number that Reaches compares with the
 * rollout's percentage. No state is kept, so the same id gets the same answer each time.
 */
#include "framework/content_format/install_id.h"

#include <sys/random.h>

#include <openssl/sha.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "engine/io/crypto_functions.h"

namespace holdfasts::content_format {

std::optional<std::string> InstallId::Generate(std::string& error) {
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop asks
    // for the remainder until all 16 are there.
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::string("no random bytes for the install id: ") + std::strerror(errno);
      return std::nullopt;
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

bool InstallId::IsValid(std::string_view id) {
  if (id.size() != 32) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

int InstallId::Bucket(std::string_view id) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  // The characters of the id are hashed, not the 16 bytes they stand for, so a change of letter
  // case would change the bucket.
  nuvo::Crypto().SHA256(reinterpret_cast<const unsigned char*>(id.data()), id.size(), digest);
  // The first 8 hex digits are the first 4 bytes, big-endian.
  const std::uint32_t leading = (std::uint32_t{digest[0]} << 24) | (std::uint32_t{digest[1]} << 16) |
                                (std::uint32_t{digest[2]} << 8) | std::uint32_t{digest[3]};
  // Leading bytes 00 00 01 2c make 300, hence bucket 0.
  return static_cast<int>(leading % 100);
}

bool InstallId::Reaches(std::string_view id, int percent) {
  // Tested before the id, so that a full release also reaches a request with an empty or malformed
  // id.
  if (percent >= 100) return true;
  if (!IsValid(id)) return false;
  return Bucket(id) < percent;
}

}  // namespace holdfasts::content_format
