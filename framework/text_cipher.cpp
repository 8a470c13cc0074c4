/*
 * Turns bytes into AES-encrypted Base64 text and back, using OpenSSL's EVP calls. Encryption runs
 * the bytes through AesEcb and then Base64Encode; decryption decodes the text with the decoder
 * written here and passes the result to the same AesEcb with the direction reversed. No state is
 * kept between calls, since each run creates its own cipher context.
 */
#include "framework/text_cipher.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

#include "engine/io/crypto_functions.h"

namespace Zel_Framework {
namespace {

// Lets CipherCtx free the context on every way out of AesEcb, including the throws.
struct CipherCtxDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { nuvo::Crypto().EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

// The length alone picks the AES variant, and it counts bytes, not characters: 15 ASCII letters
// plus one two-byte character make 17 and throw.
const EVP_CIPHER* AesEcbFor(const std::string& key) {
  switch (key.size()) {
    case 16: return nuvo::Crypto().EVP_aes_128_ecb();
    case 24: return nuvo::Crypto().EVP_aes_192_ecb();
    case 32: return nuvo::Crypto().EVP_aes_256_ecb();
    default:
      throw std::runtime_error("AES key must be 16, 24 or 32 bytes of UTF-8, got " + std::to_string(key.size()) +
                               " bytes");
  }
}

std::vector<std::uint8_t> AesEcb(bool encrypt, std::span<const std::uint8_t> input, const std::string& key) {
  const EVP_CIPHER* cipher = AesEcbFor(key);
  CipherCtx ctx(nuvo::Crypto().EVP_CIPHER_CTX_new());
  if (!ctx) throw std::runtime_error("AES: out of memory");
  const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
  if (nuvo::Crypto().EVP_CipherInit_ex(ctx.get(), cipher, nullptr, keyBytes, nullptr, encrypt ? 1 : 0) != 1)
    throw std::runtime_error("AES: cannot set up the cipher");
  // Padding adds 1 to 16 bytes when encrypting, so 16 bytes of input need 32 of output.
  std::vector<std::uint8_t> out(input.size() + 16);
  int written = 0;
  int total = 0;
  if (nuvo::Crypto().EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(), static_cast<int>(input.size())) != 1)
    throw std::runtime_error("AES: the data could not be processed");
  total = written;
  // Must follow the update and write behind its output: it emits the padded last block, or checks
  // and strips the padding when decrypting.
  if (nuvo::Crypto().EVP_CipherFinal_ex(ctx.get(), out.data() + total, &written) != 1)
    throw std::runtime_error(encrypt ? "AES: the final block could not be padded"
                                     : "AES: bad final block (wrong key or damaged data)");
  total += written;
  out.resize(static_cast<std::size_t>(total));
  return out;
}

}  // namespace

std::string TextCipher::Encrypt(std::span<const std::uint8_t> plain, const std::string& key) {
  return Base64Encode(AesEcb(true, plain, key));
}

std::vector<std::uint8_t> TextCipher::Decrypt(std::string_view base64, const std::string& key) {
  AesEcbFor(key);  // a bad key is reported before the text is looked at
  const std::vector<std::uint8_t> cipherBytes = Base64Decode(base64);
  return AesEcb(false, cipherBytes, key);
}

std::string TextCipher::Base64Encode(std::span<const std::uint8_t> bytes) {
  // Four characters per started group of three bytes: 5 bytes give 4 * (7 / 3) = 8.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n = nuvo::Crypto().EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::vector<std::uint8_t> TextCipher::Base64Decode(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string clean;
  clean.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean += c;
  if (clean.size() % 4 != 0) throw std::runtime_error("Base64: length is not a multiple of 4");
  // At most two trailing "=" count as padding; any other reaches the loop below and is refused as
  // invalid.
  std::size_t padding = 0;
  while (padding < 2 && padding < clean.size() && clean[clean.size() - 1 - padding] == '=') ++padding;
  std::vector<std::uint8_t> out;
  out.reserve(clean.size() / 4 * 3);
  std::uint32_t acc = 0;
  const std::size_t dataChars = clean.size() - padding;
  for (std::size_t i = 0; i < dataChars; ++i) {
    const int v = value(clean[i]);
    if (v < 0) throw std::runtime_error("Base64: invalid character at position " + std::to_string(i));
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    // Four characters fill 24 bits, or three bytes: "TWFu" gives 19, 22, 5, 46 and so 77, 97, 110.
    if (i % 4 == 3) {
      out.push_back(static_cast<std::uint8_t>(acc >> 16));
      out.push_back(static_cast<std::uint8_t>(acc >> 8));
      out.push_back(static_cast<std::uint8_t>(acc));
      acc = 0;
    }
  }
  // Three leftover characters hold 18 bits, two of them spare; two hold 12, four spare: "TQ=="
  // gives 1232 >> 4 = 77.
  if (padding == 1) {
    out.push_back(static_cast<std::uint8_t>(acc >> 10));
    out.push_back(static_cast<std::uint8_t>(acc >> 2));
  } else if (padding == 2) {
    out.push_back(static_cast<std::uint8_t>(acc >> 4));
  }
  return out;
}


}  // namespace Zel_Framework
