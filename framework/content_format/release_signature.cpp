/*
 * Makes and checks Ed25519 signatures with the OpenSSL functions reached through nuvo::Crypto().
 * Private keys enter as PEM through ReadPrivate, public keys leave as Base64 through RawPublic,
 * and FromBase64 turns public keys and signatures back into bytes of a required length. A key is
 * parsed anew for each call, so what calls share is OpenSSL's error queue, which LastError and
 * Verify empty before they return.
 */
#include "framework/content_format/release_signature.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <vector>

#include "engine/io/crypto_functions.h"

namespace holdfasts::content_format {
namespace {

constexpr std::size_t kPublicKeySize = 32;
constexpr std::size_t kSignatureSize = 64;

// The deleters let every early return release its OpenSSL object; unique_ptr does not call them
// for null.
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { nuvo::Crypto().EVP_PKEY_free(k); }
};
struct CtxFree {
  void operator()(EVP_MD_CTX* c) const { nuvo::Crypto().EVP_MD_CTX_free(c); }
};
struct BioFree {
  void operator()(BIO* b) const { nuvo::Crypto().BIO_free(b); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Reports the oldest queued error and drops the rest, so that a later failure is not described by
// this one's leftovers. With nothing queued the result is `what` alone.
std::string LastError(const char* what) {
  const unsigned long code = nuvo::Crypto().ERR_get_error();
  char text[256] = "";
  if (code) nuvo::Crypto().ERR_error_string_n(code, text, sizeof text);
  nuvo::Crypto().ERR_clear_error();
  return std::string(what) + (code ? std::string(": ") + text : std::string());
}

std::string Base64(const unsigned char* data, std::size_t size) {
  // Four characters per started group of three bytes: 32 bytes give 4 * 11 = 44, 64 bytes give 4 *
  // 22 = 88. EVP_EncodeBlock also writes a NUL after them, which lands on the string's own
  // terminator.
  std::string out(4 * ((size + 2) / 3), '\0');
  const int n = nuvo::Crypto().EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Exactly `size` bytes from Base64 text, or none.
std::optional<std::vector<unsigned char>> FromBase64(std::string_view text, std::size_t size) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n')) text.remove_prefix(1);
  // Only padded Base64 of the exact length goes on to be decoded: 44 characters for a key, 88 for
  // a signature.
  if (text.size() != 4 * ((size + 2) / 3)) return std::nullopt;
  std::vector<unsigned char> out(text.size() / 4 * 3);
  const int n = nuvo::Crypto().EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts padding as decoded bytes: a key's 44 characters give n = 33, and one
  // "=" brings that to 32; a signature's 88 give 66, and two bring it to 64.
  std::size_t padding = 0;
  for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) ++padding;
  if (static_cast<std::size_t>(n) - padding != size) return std::nullopt;
  out.resize(size);
  return out;
}

Pkey ReadPrivate(std::string_view pem, std::string& error) {
  // The BIO reads `pem` in place without copying it; the parsed key no longer depends on that
  // text.
  std::unique_ptr<BIO, BioFree> bio(nuvo::Crypto().BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  Pkey key(bio ? nuvo::Crypto().PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!key || nuvo::Crypto().EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
    // A readable key of another type leaves no OpenSSL error to quote, so it gets a message of its
    // own.
    error = key ? "the key is not an Ed25519 key" : LastError("not a PEM private key");
    nuvo::Crypto().ERR_clear_error();
    return nullptr;
  }
  return key;
}

std::optional<std::string> RawPublic(EVP_PKEY* key, std::string& error) {
  unsigned char raw[kPublicKeySize];
  // `size` goes in as the buffer's capacity and comes back as the number of bytes written.
  std::size_t size = sizeof raw;
  if (nuvo::Crypto().EVP_PKEY_get_raw_public_key(key, raw, &size) != 1 || size != kPublicKeySize) {
    error = LastError("cannot read the public key");
    return std::nullopt;
  }
  return Base64(raw, size);
}

}  // namespace

std::optional<ReleaseSignature::KeyPair> ReleaseSignature::Generate(std::string& error) {
  Pkey key(nuvo::Crypto().EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  if (!key) {
    error = LastError("cannot make an Ed25519 key");
    return std::nullopt;
  }
  std::unique_ptr<BIO, BioFree> bio(nuvo::Crypto().BIO_new(nuvo::Crypto().BIO_s_mem()));
  // With a null cipher the PEM is written unencrypted, so ReadPrivate can load it without a
  // passphrase.
  if (!bio || nuvo::Crypto().PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    error = LastError("cannot write the private key");
    return std::nullopt;
  }
  char* data = nullptr;
  // `data` points into the BIO's own memory, so the PEM must be copied while `bio` is alive.
  const long size = nuvo::Crypto().BIO_ctrl(bio.get(), BIO_CTRL_INFO, 0, reinterpret_cast<char*>(&data));  // BIO_get_mem_data
  KeyPair pair;
  pair.privatePem.assign(data, static_cast<std::size_t>(size));
  auto publicKey = RawPublic(key.get(), error);
  if (!publicKey) return std::nullopt;
  pair.publicKey = *publicKey;
  return pair;
}

std::optional<std::string> ReleaseSignature::PublicKeyOf(std::string_view privatePem, std::string& error) {
  Pkey key = ReadPrivate(privatePem, error);
  if (!key) return std::nullopt;
  return RawPublic(key.get(), error);
}

std::optional<std::string> ReleaseSignature::Sign(std::string_view privatePem, std::string_view data,
                                                  std::string& error) {
  Pkey key = ReadPrivate(privatePem, error);
  if (!key) return std::nullopt;
  std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(nuvo::Crypto().EVP_MD_CTX_new());
  unsigned char signature[kSignatureSize];
  std::size_t size = sizeof signature;
  // The digest type stays null because Ed25519 does its own hashing; OpenSSL therefore takes the
  // whole message in one EVP_DigestSign call, not in pieces.
  if (!ctx || nuvo::Crypto().EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      nuvo::Crypto().EVP_DigestSign(ctx.get(), signature, &size, reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1) {
    error = LastError("cannot sign");
    return std::nullopt;
  }
  return Base64(signature, size) + "\n";
}

bool ReleaseSignature::IsPublicKey(std::string_view text) { return FromBase64(text, kPublicKeySize).has_value(); }

bool ReleaseSignature::Verify(std::string_view publicKey, std::string_view data, std::string_view signature) {
  const auto raw = FromBase64(publicKey, kPublicKeySize);
  const auto sig = FromBase64(signature, kSignatureSize);
  if (!raw || !sig) return false;
  Pkey key(nuvo::Crypto().EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw->data(), raw->size()));
  std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(nuvo::Crypto().EVP_MD_CTX_new());
  // EVP_DigestVerify gives 1 for a match, 0 for a mismatch and may give a negative value for an
  // error, so only == 1 counts. The && chain also keeps a null key or context from reaching
  // OpenSSL.
  const bool ok = key && ctx && nuvo::Crypto().EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
                  nuvo::Crypto().EVP_DigestVerify(ctx.get(), sig->data(), sig->size(),
                                   reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
  // A failed verification can leave queued errors, which the next LastError would otherwise report
  // as its own.
  nuvo::Crypto().ERR_clear_error();
  return ok;
}

}  // namespace holdfasts::content_format
