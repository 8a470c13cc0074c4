#pragma once
// The update's configuration: where the update server is, whether the hot update runs, the build's
// two base addresses, the release team's public keys and how many patch files download at once. The
// runner fills one from its flags and settings and hands it to the launcher at construction.
//
// It is also installed for the run (UpdateConfig::Use) for the documented static members of the
// scripts' API that read or write it without an object to hold it: GameConfig.EnablePatch
// (`patch`) and BuildConfig's app_url and ab_url (`appUrl`, `abUrl`).

#include <string>
#include <vector>

#include "engine/core/ambient.h"

namespace nuvo {

struct UpdateConfig : Ambient<UpdateConfig> {
  std::string serverUrl;  // the update server's base address; empty: the built-in default
  bool patch = true;      // hot update on (GameConfig.EnablePatch); only scripts change it later
  std::string appUrl;     // BuildConfig.app_url, the share page; empty: the build's default
  std::string abUrl;      // BuildConfig.ab_url, the CDN base; empty: the build's default
  // The release team's public key (Base64 of the raw Ed25519 key): when set, a version file is
  // accepted only with a valid signature beside it on the CDN; empty: no signature is asked for.
  std::string releasePublicKey;
  // More keys a statement may be signed by (a team rotating its key lists the old and the new).
  std::vector<std::string> releasePublicKeys;
  int prefetch = 4;  // patch files downloading at once while the patch loop takes them in order

  // Every key a release statement may be signed by: releasePublicKey first, then the others. Empty:
  // no signature is asked for.
  std::vector<std::string> ReleaseKeys() const {
    std::vector<std::string> keys;
    if (!releasePublicKey.empty()) keys.push_back(releasePublicKey);
    keys.insert(keys.end(), releasePublicKeys.begin(), releasePublicKeys.end());
    return keys;
  }
};

}  // namespace nuvo
