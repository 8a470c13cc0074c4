// Feeds arbitrary bytes to the asset bundle reader: opening and loading every asset must never
// crash or read outside the input, whatever the bytes.

#include <cstddef>
#include <cstdint>

#include "engine/assets/asset_bundle.h"
#include "engine/core/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  nuvo::Log::SetConsole(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bundle = nuvo::AssetBundle::LoadFromMemory(nuvo::Bytes(data, data + size), "fuzz");
  if (!bundle) return 0;
  for (const std::string& path : bundle->GetAllAssetNames()) {
    (void)bundle->LoadAssetWithSubAssets(path);
  }
  (void)bundle->LoadAllAssets();
  bundle->Unload(true);
  return 0;
}
