/*
 * Builds a two-certificate chain in memory with OpenSSL and writes it out as three PEM files.
 * Generate makes a key and a self-signed CA first, because the server certificate made next takes
 * its issuer name, key identifier and signature from them. NewCert covers both kinds, with a null
 * issuer meaning self-signed. Failures caught by Check leave as std::runtime_error. The CA's
 * private key is not written, so nothing more can be signed by that CA once Generate returns.
 */
#include "tests/support/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace holdfasts::test {
namespace {

// Overload resolution picks the matching OpenSSL free function, so one deleter serves all three
// types and nothing leaks when Check throws.
struct Deleter {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter>;
using CertPtr = std::unique_ptr<X509, Deleter>;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what + " failed");
}

KeyPtr NewKey() {
  KeyPtr key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "key generation");
  return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The value text is resolved against this context: "hash" digests the subject's public key, and
  // "keyid:always" copies the issuer's key identifier. Both must already be set.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  std::unique_ptr<X509_EXTENSION, Deleter> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
  Check(ext != nullptr, "extension");
  // X509_add_ext stores a copy, so ext still frees its own object; -1 appends at the end.
  Check(X509_add_ext(cert, ext.get(), -1) == 1, "adding an extension");
}

CertPtr NewCert(EVP_PKEY* key, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey, bool isCa) {
  CertPtr cert(X509_new());
  Check(cert != nullptr, "X509_new");
  // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  RAND_bytes(serial, sizeof serial);
  // Clearing the top bit (0xff becomes 0x7f) keeps the DER integer positive without an extra
  // leading zero byte.
  serial[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  // Offsets are seconds from now; starting an hour back tolerates a clock that runs slightly
  // behind.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                             -1, -1, 0);
  X509* signer = issuer ? issuer : cert.get();
  // For a self-signed certificate this copies its own subject, so the CN must be added first.
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  if (isCa) {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    AddExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  }
  // The signature covers every field above, so signing comes last. X509_sign returns the
  // signature's size, or 0 on failure.
  Check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signing");
  return cert;
}

// Writes the certificate if there is one, otherwise the key, unencrypted because no cipher is
// given.
void WritePem(const std::filesystem::path& path, X509* cert, EVP_PKEY* key) {
  FILE* f = std::fopen(path.c_str(), "wb");
  Check(f != nullptr, "opening a PEM file");
  const bool ok = cert ? PEM_write_X509(f, cert) == 1
                       : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  // Closed before the check, so a failed write does not leak the handle when Check throws.
  std::fclose(f);
  Check(ok, "writing a PEM file");
}

}  // namespace

TestCertificates TestCertificates::Generate(const std::filesystem::path& folder, std::string_view name) {
  std::filesystem::create_directories(folder);
  const std::string base(name);
  KeyPtr caKey = NewKey();
  CertPtr ca = NewCert(caKey.get(), "Holdfasts test CA " + base, nullptr, nullptr, true);
  KeyPtr serverKey = NewKey();
  CertPtr server = NewCert(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), false);

  TestCertificates out{folder / (base + "-ca.pem"), folder / (base + "-cert.pem"), folder / (base + "-key.pem")};
  WritePem(out.caFile, ca.get(), nullptr);
  WritePem(out.certFile, server.get(), nullptr);
  WritePem(out.keyFile, nullptr, serverKey.get());
  return out;
}

}  // namespace holdfasts::test
