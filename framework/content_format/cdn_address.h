#pragma once
// Where a file lies on the CDN: "<base>/AssetBundles/<platform>/<remote name>", with remote names
// content-addressed ("<digest>!<file>", in the listed file's folder).

#include <optional>
#include <string>
#include <string_view>

#include "framework/content_format/md5_entry.h"

namespace holdfasts::content_format {

class CdnAddress {
 public:
  // "{0}/{1}/{2}/{3}" over the CDN base, "AssetBundles", the platform name ("Android", "iOS") and a
  // remote name.
  static std::string Of(std::string_view cdnBase, std::string_view platform, std::string_view remoteName);

  // The content-addressed name of a listed file: "<folder>/<md5>!<file>", or "<md5>!<name>" when
  // the name has no folder part.
  static std::string RemoteName(std::string_view listedName, std::string_view md5);
  static std::string RemoteName(const Md5Entry& entry) { return RemoteName(entry.name, entry.md5); }

  // The zstd frame of a remote name's file, beside it: "<remote name>.zst".
  static std::string CompressedName(std::string_view remoteName);
  // The delta that turns the listed file's `oldMd5` content into its `newMd5` content (a zstd frame
  // made with the old bytes as reference): "<folder>/<old>-<new>!<file>.zpatch".
  static std::string DeltaName(std::string_view listedName, std::string_view oldMd5, std::string_view newMd5);

  // The digest a content-addressed name carries: for a last path segment that begins with 32
  // hexadecimal digits and "!" ("<md5>!version.txt"), those digits in lower case; otherwise none.
  // A query or fragment of a URL is not part of the name.
  static std::optional<std::string> DigestInName(std::string_view nameOrUrl);
};

}  // namespace holdfasts::content_format
