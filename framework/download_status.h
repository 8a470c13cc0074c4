#pragma once
// Outcome of a background download or an MD5 list fetch, as the callbacks receive it.

namespace Zel_Framework {

enum class DownloadStatus : int {
  Done = 0,
  Failed = 1,
};

}  // namespace Zel_Framework
