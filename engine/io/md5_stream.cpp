/*
 * Computes MD5 digests piece by piece with OpenSSL's EVP functions, reached through Crypto(). An
 * object owns one running context: Update feeds it, HexDigest finishes a copy of it, and Reset
 * replaces it. OfFile sends a file through the same steps in 64 KiB pieces.
 */
#include "engine/io/md5_stream.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "engine/io/crypto_functions.h"

namespace nuvo {

struct Md5Stream::State {
  EVP_MD_CTX* ctx = nullptr;
  // The first use may load libcrypto, so building a digest can throw for a missing library as well
  // as for a failed start.
  State() : ctx(Crypto().EVP_MD_CTX_new()) {
    if (ctx == nullptr || Crypto().EVP_DigestInit_ex(ctx, Crypto().EVP_md5(), nullptr) != 1)
      throw std::runtime_error("cannot start an MD5 digest");
  }
  ~State() { Crypto().EVP_MD_CTX_free(ctx); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
};

Md5Stream::Md5Stream() : state_(std::make_unique<State>()) {}
Md5Stream::~Md5Stream() = default;
Md5Stream::Md5Stream(Md5Stream&& other) noexcept = default;
Md5Stream& Md5Stream::operator=(Md5Stream&& other) noexcept = default;

void Md5Stream::Update(std::span<const std::uint8_t> bytes) {
  // A moved-from object has no state; feeding it starts a new digest.
  if (!state_) state_ = std::make_unique<State>();
  // An empty span may hold a null pointer, so it is not passed on.
  if (!bytes.empty()) Crypto().EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size());
}

void Md5Stream::Update(std::string_view text) {
  Update(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void Md5Stream::Reset() { state_ = std::make_unique<State>(); }

std::string Md5Stream::HexDigest() const {
  // Finishing a copy leaves this digest open for more input.
  EVP_MD_CTX* copy = Crypto().EVP_MD_CTX_new();
  // For a moved-from object there is no context to copy, so this throws, whereas Update would
  // start afresh.
  if (copy == nullptr || Crypto().EVP_MD_CTX_copy_ex(copy, state_ ? state_->ctx : nullptr) != 1) {
    Crypto().EVP_MD_CTX_free(copy);
    throw std::runtime_error("cannot finish an MD5 digest");
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  const int ok = Crypto().EVP_DigestFinal_ex(copy, digest, &length);
  Crypto().EVP_MD_CTX_free(copy);
  // Checked after the copy is freed, so a failure does not leak it.
  if (ok != 1) throw std::runtime_error("cannot finish an MD5 digest");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned i = 0; i < length; ++i) {
    // High half first: the byte 0xA7 becomes "a7", and the 16 digest bytes give 32 digits.
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

std::optional<std::string> Md5Stream::OfFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  Md5Stream md5;
  std::uint8_t buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // A folder can be opened but not read, so it ends here and gives none.
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    md5.Update(std::span(buffer, static_cast<std::size_t>(n)));
  }
  ::close(fd);
  return md5.HexDigest();
}

}  // namespace nuvo
