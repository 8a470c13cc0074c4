/*
 * Fills in a StagedFile's optional download addresses, leaving its plain url untouched. The
 * constructor copies the address base and the compression choice out of the version record, so
 * Offer needs only its own members and the installed file on disk.
 */
#include "framework/patch_sources.h"

#include "engine/io/md5_stream.h"
#include "engine/io/safe_path.h"
#include "framework/content_format/cdn_address.h"

namespace Zel_Framework {

using holdfasts::content_format::CdnAddress;
using holdfasts::content_format::DeltaList;

PatchSources::PatchSources(const AppVersion& record, std::string platform,
                           std::vector<holdfasts::content_format::DeltaEntry> deltas,
                           std::filesystem::path installedFolder)
    : base_(record.ab_url),
      platform_(std::move(platform)),
      compressed_(record.compression == AppVersion::Zstd),
      deltas_(std::move(deltas)),
      installed_(std::move(installedFolder)) {}

std::string PatchSources::DeltaListUrl(const AppVersion& record, std::string_view platform) {
  if (record.deltas.empty()) return {};
  return CdnAddress::Of(record.ab_url, platform, record.deltas);
}

// The two sources are independent: a compressed address set here stays even when a later return
// finds no usable delta.
void PatchSources::Offer(StagedFile& file, const MD5Data& entry) const {
  if (compressed_) file.compressedUrl = CdnAddress::Of(base_, platform_, CdnAddress::CompressedName(CdnAddress::RemoteName(entry)));
  const auto delta = DeltaList::Find(deltas_, entry.name, entry.md5);
  if (!delta) return;
  const auto installed = nuvo::SafePath::Join(installed_, entry.name);
  // Hashing reads the installed file, so it comes last, only for entries with a listed delta and a
  // joined path.
  if (!installed || nuvo::Md5Stream::OfFile(installed->string()) != delta->oldMd5) return;
  file.deltaUrl = CdnAddress::Of(base_, platform_, CdnAddress::DeltaName(entry.name, delta->oldMd5, delta->newMd5));
  file.deltaReference = *installed;
  file.deltaBytes = delta->size;
}

}  // namespace Zel_Framework
