// Feeds arbitrary bytes to the version record reader (version.txt, downloaded and installed): it
// gives a record, nothing, or a failure it throws as std::runtime_error; a record it gives is
// written and read back unchanged, and its addresses and names are judged without failing.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "framework/content_format/remote_checks.h"
#include "framework/content_format/version_record.h"

using holdfasts::content_format::VersionRecord;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<VersionRecord> record;
  try {
    record = VersionRecord::FromJson(text);
  } catch (const std::runtime_error&) {
    return 0;
  }
  if (!record) return 0;
  (void)holdfasts::content_format::RemoteChecks::RecordProblem(*record, "https://cdn.example/v");
  if (VersionRecord::FromJson(record->ToJson()) != record) __builtin_trap();
  return 0;
}
