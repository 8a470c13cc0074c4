// Feeds arbitrary bytes to the settings file reader, then reads every key back the way the host
// does: a settings file is refused or read, never a crash.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nuvo::Settings settings;
  std::string error;
  if (!settings.LoadText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", error)) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  for (const auto& [key, value] : settings.Values().items()) {
    (void)settings.Text(key);
    (void)settings.Int(key, 1);
    (void)settings.Bool(key, true);
    (void)settings.Has(key);
    // The runner hands non-text values on as their JSON text.
    if (!value.is_string()) (void)value.dump();
  }
  return 0;
}
