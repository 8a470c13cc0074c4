#pragma once
// Outcome of a version file download: whether the content on the CDN needs a patch.

namespace Zel_Framework {

enum class VersionResType : int {
  DownloadFail = 0,     // every attempt failed
  DownloadSuccess = 1,  // downloaded and parsed; same content version as the local record, or none local
  Different = 2,        // downloaded and parsed; another content version: a patch is needed
  Unusual = 3,          // downloaded, but not a version record (or not the file its name promises)
};

}  // namespace Zel_Framework
