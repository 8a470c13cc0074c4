#pragma once
// Where a patch file may come from besides its plain CDN file: its zstd frame, when the version record
// says the CDN has them ("compression": "zstd"), and a delta from the installed file, when the
// publish's deltas list offers one for exactly the installed bytes (a file changed on the device, whose
// digest is not the delta's old one, never gets it).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app_version.h"
#include "framework/content_format/delta_list.h"
#include "framework/md5_data.h"
#include "framework/staged_download.h"

namespace Zel_Framework {

class PatchSources {
 public:
  PatchSources() = default;
  // `platform` as in the CDN addresses; `installedFolder` holds the installed files by listed name.
  PatchSources(const AppVersion& record, std::string platform, std::vector<holdfasts::content_format::DeltaEntry> deltas,
               std::filesystem::path installedFolder);

  // The deltas list's address, or empty when the record names none.
  static std::string DeltaListUrl(const AppVersion& record, std::string_view platform);

  // Adds the smaller sources to `file` (whose url is the plain file's) of the listed `entry`.
  void Offer(StagedFile& file, const MD5Data& entry) const;

 private:
  std::string base_;
  std::string platform_;
  bool compressed_ = false;
  std::vector<holdfasts::content_format::DeltaEntry> deltas_;
  std::filesystem::path installed_;
};

}  // namespace Zel_Framework
