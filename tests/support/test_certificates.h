#pragma once
// A throw-away certificate authority and a server certificate for 127.0.0.1 / localhost, made at test time.

#include <filesystem>
#include <string_view>

namespace holdfasts::test {

// PEM files of one generated chain: a CA, and a server certificate it signed.
struct TestCertificates {
  std::filesystem::path caFile;    // the CA certificate (what a client trusts)
  std::filesystem::path certFile;  // the server certificate (IP 127.0.0.1, DNS localhost)
  std::filesystem::path keyFile;   // the server's private key

  // Writes <name>-ca.pem, <name>-cert.pem and <name>-key.pem into `folder` (P-256 keys, valid one day).
  // Each call makes a new, unrelated CA, so a second call gives "a wrong CA" for the first.
  static TestCertificates Generate(const std::filesystem::path& folder, std::string_view name = "test");
};

}  // namespace holdfasts::test
