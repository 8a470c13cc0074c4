#pragma once
// Signed releases: an Ed25519 signature of a version file's bytes, kept on the CDN beside the version
// file as "<version file name>.sig". A host that is given the team's public key fetches it with the
// version file and refuses a version file whose signature is missing or does not verify, so a
// tampered CDN or endpoint cannot make it install anything.
// Keys: the private key is a PEM file (PKCS#8); the public key is its 32 raw bytes in Base64, short
// enough for a settings entry.

#include <optional>
#include <string>
#include <string_view>

namespace holdfasts::content_format {

class ReleaseSignature {
 public:
  // The suffix of a signature file's name.
  static constexpr std::string_view FileSuffix = ".sig";

  struct KeyPair {
    std::string privatePem;
    std::string publicKey;  // Base64 of the raw public key
  };
  // A new key pair; none when the crypto library fails (`error` says why).
  static std::optional<KeyPair> Generate(std::string& error);

  // The signature text of `data` (Base64 of the 64-byte signature, then "\n"); none when
  // `privatePem` is no Ed25519 private key.
  static std::optional<std::string> Sign(std::string_view privatePem, std::string_view data, std::string& error);

  // The public key (Base64) of a private key; none when `privatePem` is no Ed25519 private key.
  static std::optional<std::string> PublicKeyOf(std::string_view privatePem, std::string& error);

  // Whether `text` is a public key as Generate writes it (32 bytes in Base64).
  static bool IsPublicKey(std::string_view text);

  // Whether `signature` (as Sign writes it; surrounding blanks allowed) is a valid signature of `data`
  // by `publicKey`. A malformed key or signature is simply not valid.
  static bool Verify(std::string_view publicKey, std::string_view data, std::string_view signature);
};

}  // namespace holdfasts::content_format
