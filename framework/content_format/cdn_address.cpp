/*
 * Builds CDN addresses by plain string joining and reads digests back out of names. A listed name
 * is turned by RemoteName into its content-addressed form, which CompressedName and DeltaName
 * extend with a suffix, and Of then places the result under the platform's folder. DigestInName
 * goes the other way and also takes a full URL. Nothing here checks its inputs or touches the
 * network.
 */
#include "framework/content_format/cdn_address.h"

#include "framework/content_format/content_names.h"

namespace holdfasts::content_format {

std::string CdnAddress::Of(std::string_view cdnBase, std::string_view platform, std::string_view remoteName) {
  std::string address(cdnBase);
  address += '/';
  address += ContentNames::BundlesFolder;
  address += '/';
  address += platform;
  address += '/';
  address += remoteName;
  return address;
}

std::string CdnAddress::RemoteName(std::string_view listedName, std::string_view md5) {
  const std::size_t slash = listedName.rfind('/');
  // The folder part keeps its slash, so "ui/a" splits into "ui/" and "a", and the digest lands
  // between them.
  const std::string_view folder = slash == std::string_view::npos ? std::string_view() : listedName.substr(0, slash + 1);
  const std::string_view file = slash == std::string_view::npos ? listedName : listedName.substr(slash + 1);
  std::string name(folder);
  name += md5;
  name += ContentNames::DigestSeparator;
  name += file;
  return name;
}

std::string CdnAddress::CompressedName(std::string_view remoteName) { return std::string(remoteName) + ".zst"; }

std::string CdnAddress::DeltaName(std::string_view listedName, std::string_view oldMd5, std::string_view newMd5) {
  // Both digests go in as one, so "ui/a" becomes "ui/<old>-<new>!a.zpatch". DigestInName finds
  // none in such a name, as its 33rd character is "-".
  return RemoteName(listedName, std::string(oldMd5) + "-" + std::string(newMd5)) + ".zpatch";
}

std::optional<std::string> CdnAddress::DigestInName(std::string_view nameOrUrl) {
  // The query is cut before the last slash is sought, since a query may itself contain "/".
  if (const std::size_t cut = nameOrUrl.find_first_of("?#"); cut != std::string_view::npos)
    nameOrUrl = nameOrUrl.substr(0, cut);
  if (const std::size_t slash = nameOrUrl.find_last_of('/'); slash != std::string_view::npos)
    nameOrUrl.remove_prefix(slash + 1);
  constexpr std::size_t kDigits = 32;
  // The length test comes first, so that index 32 exists when it is read.
  if (nameOrUrl.size() <= kDigits || nameOrUrl[kDigits] != ContentNames::DigestSeparator) return std::nullopt;
  std::string digest;
  for (std::size_t i = 0; i < kDigits; ++i) {
    const char c = nameOrUrl[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return std::nullopt;
    digest += (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return digest;
}

}  // namespace holdfasts::content_format
