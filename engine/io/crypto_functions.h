#pragma once
// The OpenSSL functions the host calls (the MD5 digests, the release signatures, Base64, the text
// cipher, the install id's SHA-256), taken from libcrypto when the first of them is needed (OnDemandLibrary): --help and a
// run that reaches neither a digest nor a signature do not load it. A start that checks for an
// update needs it with its first request, and opens it in the background first thing
// (Http::PrepareInBackground).

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>

#include <string>

#define HOLDFASTS_CRYPTO_FUNCTIONS(X) \
  X(BIO_ctrl)                    \
  X(BIO_free)                    \
  X(BIO_new)                     \
  X(BIO_new_mem_buf)             \
  X(BIO_s_mem)                   \
  X(ERR_clear_error)             \
  X(ERR_error_string_n)          \
  X(ERR_get_error)               \
  X(EVP_CIPHER_CTX_free)         \
  X(EVP_CIPHER_CTX_new)          \
  X(EVP_CipherFinal_ex)          \
  X(EVP_CipherInit_ex)           \
  X(EVP_CipherUpdate)            \
  X(EVP_DecodeBlock)             \
  X(EVP_DigestFinal_ex)          \
  X(EVP_DigestInit_ex)           \
  X(EVP_DigestSign)              \
  X(EVP_DigestSignInit)          \
  X(EVP_DigestUpdate)            \
  X(EVP_DigestVerify)            \
  X(EVP_DigestVerifyInit)        \
  X(EVP_EncodeBlock)             \
  X(EVP_MD_CTX_copy_ex)          \
  X(EVP_MD_CTX_free)             \
  X(EVP_MD_CTX_new)              \
  X(EVP_PKEY_Q_keygen)           \
  X(EVP_PKEY_free)               \
  X(EVP_PKEY_get_id)             \
  X(EVP_PKEY_get_raw_public_key) \
  X(EVP_PKEY_new_raw_public_key) \
  X(EVP_aes_128_ecb)             \
  X(EVP_aes_192_ecb)             \
  X(EVP_aes_256_ecb)             \
  X(EVP_md5)                     \
  X(PEM_read_bio_PrivateKey)     \
  X(PEM_write_bio_PrivateKey)          \
  X(SHA256)

namespace nuvo {

struct CryptoFunctions {
#define HOLDFASTS_CRYPTO_POINTER(name) decltype(&::name) name = nullptr;
  HOLDFASTS_CRYPTO_FUNCTIONS(HOLDFASTS_CRYPTO_POINTER)
#undef HOLDFASTS_CRYPTO_POINTER

  // Opens libcrypto of the build's major version and binds every function on the first call; later
  // calls give the first call's result. Null, with what failed and what to do in `error`, when the
  // library or a function is missing.
  static const CryptoFunctions* Load(std::string* error = nullptr);
  // Starts the first Load on a thread of its own and returns at once (OnDemandLibrary::LoadInBackground).
  static void LoadInBackground();
};

// The functions, loaded on the first call; std::runtime_error with Load's reason when they cannot
// be (every caller already turns a failing digest, signature or cipher into its own error).
const CryptoFunctions& Crypto();

}  // namespace nuvo
