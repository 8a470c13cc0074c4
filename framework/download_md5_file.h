#pragma once
// Fetches the MD5 list of a new content version into the writable bundle folder, compares it with the
// local MD5 list and hands over the entries to download; after the patch, makes it the local list.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/download_status.h"
#include "framework/md5_data.h"

namespace Zel_Framework {

class DownloadMd5File {
 public:
  using Callback = std::function<void(DownloadStatus, std::optional<std::vector<MD5Data>>)>;

  // Downloads `url` to "AssetBundles/<md5FileName>" in the writable data folder and compares it with
  // the local MD5 list. `onCompleted` runs exactly once, from the frame loop: (Done, the remote entries
  // that are new or changed, in list order) or (Failed, none). The instance keeps itself alive until
  // then; the returned pointer may be dropped. A name that is not a safe relative path fails; a
  // content-addressed name ("<md5>!MD5File.bytes") fails unless the file has that digest.
  static std::shared_ptr<DownloadMd5File> Start(std::string url, std::string md5FileName, Callback onCompleted);

  // Makes the list downloaded last the local MD5 list (MD5File.bytes), replacing it in one step.
  // Nothing happens when that file is missing.
  static void WriteLocalMD5File();

  // Reads an MD5 list by the host's lenient rules (content_format::Md5ListMode::Lenient), writing
  // one error line per problem: "md5file item length < 3 :<line>", "md5file item size is not an
  // integer :<line>", "md5file item name is not a safe relative path (<why>), the list is refused
  // :<line>", "md5 file empty!". None when the list is refused.
  static std::optional<std::vector<MD5Data>> ParseList(std::string_view text);

  // File name of the list the last started download received; outlives the instance for
  // WriteLocalMD5File.
  static inline std::string remoteMD5FileName;
  // The downloaded list's text as last read.
  static inline std::optional<std::string> md5FileContent;

 private:
  DownloadMd5File(std::string url, std::string md5FileName, Callback onCompleted);

  void OnDownloaded(DownloadStatus status);
  void Compare();
  void Complete(DownloadStatus status, std::optional<std::vector<MD5Data>> entries);

  std::string url;
  std::string fileName;
  Callback onCompleted;
};

}  // namespace Zel_Framework
