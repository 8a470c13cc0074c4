// Feeds arbitrary bytes to the MD5 list reader under each of its three sets of rules. Besides never
// crashing: what the strict rules accept is written back and read again unchanged, and a list the
// host accepts holds only names that may become paths.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/io/safe_path.h"
#include "framework/content_format/md5_list.h"

using holdfasts::content_format::Md5List;
using holdfasts::content_format::Md5ListMode;
using holdfasts::content_format::Md5ListReading;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const Md5ListReading strict = Md5List::Read(text, Md5ListMode::Strict);
  const Md5ListReading again = Md5List::Read(Md5List::Write(strict.entries), Md5ListMode::Strict);
  if (again.entries != strict.entries || !again.problems.empty()) __builtin_trap();

  const Md5ListReading lenient = Md5List::Read(text, Md5ListMode::Lenient);
  if (lenient.refused && !lenient.entries.empty()) __builtin_trap();
  for (const auto& entry : lenient.entries) {
    if (!nuvo::SafePath::IsSafeRelative(entry.name) || entry.name.size() > Md5List::MaxNameBytes) __builtin_trap();
    for (const char c : entry.name)
      if (static_cast<unsigned char>(c) < 0x20) __builtin_trap();
  }
  for (const auto& problem : lenient.problems) (void)problem.Describe();

  (void)Md5List::ReadForPreload(text, ".assetbundle");
  (void)Md5List::Differences(lenient.entries, strict.entries);
  return 0;
}
