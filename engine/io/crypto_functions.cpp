/*
 * Fills one shared table of libcrypto function pointers through an OnDemandLibrary and hands that
 * table out. Crypto() goes through Load and throws where Load would return null.
 */
#include "engine/io/crypto_functions.h"

#include <openssl/opensslv.h>

#include <stdexcept>

#include "engine/core/on_demand_library.h"

namespace nuvo {
namespace {

CryptoFunctions functions;

OnDemandLibrary& Library() {
  // The file name follows the major version of the OpenSSL headers: 3 gives "libcrypto.so.3" and
  // the hint "install libssl3".
  static OnDemandLibrary library("the OpenSSL library", {"libcrypto.so." + std::to_string(OPENSSL_VERSION_MAJOR)},
                                 "install libssl" + std::to_string(OPENSSL_VERSION_MAJOR),
                                 [](const OnDemandLibrary& l, std::string* why) {
#define HOLDFASTS_CRYPTO_BIND(name) l.Bind(functions.name, #name, why) &&
                                   // Each name expands to a Bind call followed by `&&`, so binding
                                   // stops at the first failure; the closing `true` completes the
                                   // last `&&`.
                                   return HOLDFASTS_CRYPTO_FUNCTIONS(HOLDFASTS_CRYPTO_BIND) true;
#undef HOLDFASTS_CRYPTO_BIND
                                 });
  return library;
}

}  // namespace

const CryptoFunctions* CryptoFunctions::Load(std::string* error) { return Library().Load(error) ? &functions : nullptr; }

void CryptoFunctions::LoadInBackground() { Library().LoadInBackground(); }

const CryptoFunctions& Crypto() {
  std::string error;
  const CryptoFunctions* loaded = CryptoFunctions::Load(&error);
  if (loaded == nullptr) throw std::runtime_error(error);
  return *loaded;
}

}  // namespace nuvo
