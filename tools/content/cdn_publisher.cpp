/*
 * Publishes a finished build to a CDN folder tree for one platform and channel. Publish first
 * checks the key, the version record, the MD5 list and each listed file, then writes
 * content-addressed files, their zstd frames, the list, deltas from an earlier release, the
 * version file and an optional signature. The endpoint state, which makes the channel offer the
 * release, changes after all of these, and the history line comes last. A run that stops before
 * the state is written therefore leaves the channel on its former release.
 */
#include "tools/content/cdn_publisher.h"

#include <map>
#include <vector>

#include "engine/io/atomic_file.h"
#include "engine/io/files.h"
#include "engine/io/safe_path.h"
#include "framework/content_format/cdn_address.h"
#include "framework/content_format/content_names.h"
#include "framework/content_format/delta_list.h"
#include "framework/content_format/md5_digest.h"
#include "framework/content_format/md5_list.h"
#include "framework/content_format/release_channel.h"
#include "framework/content_format/release_signature.h"
#include "framework/content_format/release_statement.h"
#include "framework/content_format/version_endpoint.h"
#include "framework/content_format/version_record.h"
#include "tools/content/bundle_inspector.h"
#include "tools/content/content_error.h"
#include "tools/content/endpoint_state.h"
#include "tools/content/release_history.h"
#include "tools/content/script_checker.h"
#include "tools/content/zstd_encoder.h"

namespace holdfasts::content {
namespace fs = std::filesystem;
using content_format::CdnAddress;
using content_format::ContentNames;
using content_format::Md5Digest;
using content_format::Md5Entry;
using content_format::Md5List;

namespace {

// The file's bytes exactly as stored: digests name files by these bytes.
std::string ReadText(const fs::path& file) {
  std::string error;
  std::optional<nuvo::Bytes> bytes = nuvo::Files::ReadAllBytes(file, &error);
  if (!bytes) throw ContentError(error + "; run `holdfasts-content build` first");
  return std::string(bytes->begin(), bytes->end());
}

// Writes `bytes` to `to` through a temporary file and a rename, so a reader (the server, a CDN sync)
// never sees half a file under a content-addressed name.
void WriteWhole(const fs::path& to, std::string_view bytes) {
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  if (ec) throw ContentError("cannot create folder " + to.parent_path().string() + ": " + ec.message());
  // The temporary file lies in the target's own folder, so the rename stays within one file system
  // and replaces the target in one step.
  fs::path temp = to;
  temp += ".tmp";
  std::string error;
  if (!nuvo::Files::WriteAllText(temp, bytes, &error)) throw ContentError("cannot write " + temp.string() + ": " + error);
  fs::rename(temp, to, ec);
  if (ec) throw ContentError("cannot write " + to.string() + ": " + ec.message());
}

// Puts `bytes` at `to` unless `to` already holds a file with the digest `md5`; true when it wrote.
bool Place(std::string_view bytes, const fs::path& to, const std::string& md5) {
  std::error_code ec;
  // The digest is taken from the file on disk, not assumed from its name, so a damaged copy under
  // the right name is written again.
  if (fs::is_regular_file(to, ec) && Md5Digest::OfFile(to) == md5) return false;
  WriteWhole(to, bytes);
  return true;
}

// The version file the deltas start from: `previous` (a version label, the last release of it on the
// platform, or a version file name), else what the channel serves now; empty when there is none.
std::string PreviousRelease(const PublishOptions& options, const fs::path& platformFolder,
                            const std::map<std::string, content_format::VersionAnswer>& state) {
  std::error_code ec;
  // Without --previous a missing starting point is no error: a platform's first release, or a
  // served version file that is gone from the folder, just means no deltas.
  if (!options.previous) {
    const auto current = state.find(content_format::VersionEndpoint::PlatformKey(options.platform));
    if (current == state.end() || current->second.version.empty()) return {};
    return fs::is_regular_file(platformFolder / current->second.version, ec) ? current->second.version : std::string();
  }
  // A file name is tried before a label. Names with a slash are not tried as files, so that lookup
  // stays in the platform folder.
  const std::string& wanted = *options.previous;
  if (nuvo::SafePath::IsSafeRelative(wanted) && wanted.find('/') == std::string::npos &&
      fs::is_regular_file(platformFolder / wanted, ec))
    return wanted;
  // Later matches overwrite earlier ones, so the last matching record that Read returns wins. The
  // channel is not compared: a release published on another channel can serve as the start.
  std::string found;
  for (const ReleaseRecord& r : ReleaseHistory::Read(options.cdn))
    if (r.platform == options.platform && r.version == wanted) found = r.versionFile;
  if (found.empty())
    throw ContentError("--previous " + wanted + ": no release of that version, and no such version file, on " +
                       options.platform + " in " + options.cdn.string());
  return found;
}

}  // namespace

namespace {

// The deltas from the release `previousName` to `entries`, written beside the files; the deltas list
// entries. A delta over 60% of the file's zstd frame is not worth a second request: not published.
std::vector<content_format::DeltaEntry> MakeDeltas(const PublishOptions& options, const fs::path& platformFolder,
                                                   const std::string& previousName, const std::vector<Md5Entry>& entries,
                                                   const fs::path& bundles, PublishResult& result) {
  std::vector<content_format::DeltaEntry> deltas;
  const std::string previousText = ReadText(platformFolder / previousName);
  std::string error;
  const std::optional<content_format::VersionRecord> previous = content_format::VersionRecord::FromJson(previousText);
  // Deltas are an extra, so an unreadable former record or list costs only a warning and the
  // publish goes on with full files.
  const auto listText = previous ? nuvo::Files::ReadAllText(platformFolder / previous->md5file, &error) : std::nullopt;
  if (!listText) {
    result.warnings.push_back("no deltas: the previous release " + previousName + " or its MD5 list cannot be read");
    return deltas;
  }
  std::map<std::string, std::string> before;
  for (const Md5Entry& e : Md5List::Read(*listText, content_format::Md5ListMode::Lenient).entries) before[e.name] = e.md5;
  for (const Md5Entry& e : entries) {
    const auto old = before.find(e.name);
    // A file that is new has nothing to start from, and one with the same digest needs no delta.
    if (old == before.end() || old->second == e.md5) continue;
    std::error_code ec;
    const fs::path oldFile = platformFolder / CdnAddress::RemoteName(e.name, old->second);
    if (!fs::is_regular_file(oldFile, ec)) continue;
    const std::string reference = ReadText(oldFile);
    const std::string bytes = ReadText(bundles / e.name);
    const std::string delta = ZstdEncoder::Delta(reference, bytes, options.zstdLevel);
    // What the host would fetch instead: the zstd frame, or the plain file when there is none.
    const std::uintmax_t frame = options.compress
                                     ? fs::file_size(platformFolder / CdnAddress::CompressedName(CdnAddress::RemoteName(e)), ec)
                                     : bytes.size();
    // Publish writes the frame before this call; if its size cannot be read, the delta counts as
    // skipped. With a frame of 1000 bytes a delta of 700 is dropped and one of 500 is kept.
    if (ec || static_cast<double>(delta.size()) > 0.6 * static_cast<double>(frame)) {
      ++result.deltasSkipped;
      continue;
    }
    const fs::path deltaFile = platformFolder / CdnAddress::DeltaName(e.name, old->second, e.md5);
    // The delta's size goes into the list below, so a file of another size, such as one made at
    // another zstd level, is replaced to keep the two in step.
    if (!fs::is_regular_file(deltaFile, ec) || fs::file_size(deltaFile, ec) != delta.size()) WriteWhole(deltaFile, delta);
    deltas.push_back({e.name, old->second, e.md5, delta.size()});
  }
  return deltas;
}

}  // namespace

PublishResult CdnPublisher::Publish(const PublishOptions& options) {
  if (options.platform != "Android" && options.platform != "iOS")
    throw ContentError("unknown platform \"" + options.platform + "\": use Android or iOS");
  if (!content_format::ReleaseChannel::IsValidName(options.channel))
    throw ContentError("channel \"" + options.channel + "\" is not a channel name (letters, digits, - and _)");
  // The private key is read before anything is written, so a bad key leaves the CDN untouched.
  std::string signingKey;
  if (options.signKey) {
    std::string error;
    const auto key = nuvo::Files::ReadAllText(*options.signKey, &error);
    if (!key) throw ContentError("cannot read the signing key " + options.signKey->string() + ": " + error);
    signingKey = *key;
    if (!content_format::ReleaseSignature::PublicKeyOf(signingKey, error))
      throw ContentError(options.signKey->string() + " is not a signing key made by holdfasts-content keygen (" +
                         error + ")");
  }
  const fs::path bundles = options.out / ContentNames::BundlesFolder;

  // The version record and the MD5 list of the build.
  const std::string versionText = ReadText(bundles / ContentNames::VersionFile);
  std::string versionError;
  const auto version = content_format::VersionRecord::FromJson(versionText, versionError);
  if (!versionError.empty()) throw ContentError(ContentNames::VersionFile + ": " + versionError);
  if (!version) throw ContentError(ContentNames::VersionFile + " holds no version record");
  const std::string listText = ReadText(bundles / ContentNames::Md5ListFile);
  // This digest names the list file, is compared with the name in the version record, and later
  // identifies the build in the history.
  const std::string listDigest = Md5Digest::OfText(listText);
  if (const std::string_view problem = nuvo::SafePath::Problem(version->md5file); !problem.empty())
    throw ContentError("refused md5file name \"" + version->md5file + "\" in " + ContentNames::VersionFile + ": " +
                       std::string(problem));
  const std::string expectedList = listDigest + ContentNames::DigestSeparator + ContentNames::Md5ListFile;
  // The record and the list must come from the same build: a list changed on its own gets another
  // digest, and hosts would be sent to a list name that does not fit its content.
  if (version->md5file != expectedList)
    throw ContentError(ContentNames::VersionFile + " names the MD5 list \"" + version->md5file + "\" but " +
                       ContentNames::Md5ListFile + " has the name " + expectedList + "; rebuild the output");

  std::vector<std::string> problems;
  // Problems are collected here and in the loop below rather than thrown one by one, so a single
  // run can report many at once.
  const content_format::Md5ListReading list = Md5List::Read(listText, content_format::Md5ListMode::Strict);
  for (const content_format::Md5ListProblem& problem : list.problems) problems.push_back(problem.Describe());
  const std::vector<Md5Entry>& entries = list.entries;
  // Refuse a damaged build before anything reaches the CDN.
  for (const Md5Entry& e : entries) {
    const fs::path file = bundles / e.name;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
      problems.push_back(e.name + ": listed but missing");
      continue;
    }
    // The checks are chained from digest to size to scripts: only a bundle whose bytes and size
    // match is opened for compiling, as a script result for damaged bytes would mean nothing.
    if (Md5Digest::OfFile(file) != e.md5) problems.push_back(e.name + ": content differs from its MD5 digest");
    else if (Md5List::KiloBytes(fs::file_size(file)) != e.size) problems.push_back(e.name + ": size differs from the list");
    else if (BundleInspector::LooksLikeBundleName(e.name)) {
      // A script that does not compile must not reach the phones.
      for (std::string& p : ScriptChecker::CheckBundle(file)) problems.push_back(std::move(p));
    }
  }
  PublishResult result;
  // Addresses are compared and stored without trailing slashes, so two that differ only there
  // count as the same.
  auto trimmed = [](std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
  };
  const std::string buildUrl = trimmed(version->ab_url);
  if (options.url && trimmed(*options.url) != buildUrl) {
    const std::string message = "--url " + *options.url + " is not the build's ab_url " + buildUrl +
                                ": the host reads the version file from one and the MD5 list and bundles from the "
                                "other; build with --ab-url " + *options.url + ", or publish with --url " + buildUrl;
    if (!options.force) throw ContentError(message + " (or give --force)");
    result.warnings.push_back(message);
  }
  if (!problems.empty()) {
    std::string message = ContentNames::Md5ListFile + " does not match the build:";
    for (const std::string& p : problems) message += "\n  " + p;
    throw ContentError(message + "\nrebuild the output before publishing");
  }

  // The level is checked even without compression because the deltas use it too.
  if (options.zstdLevel < 1 || options.zstdLevel > 22)
    throw ContentError("--zstd-level " + std::to_string(options.zstdLevel) + ": use a level from 1 to 22");
  result.platformFolder = options.cdn / ContentNames::BundlesFolder / options.platform;
  // This snapshot of the state before the publish is used three times: to find the release the
  // deltas start from, to tell whether anything changed, and to give the rollout the current
  // answer.
  const auto before = EndpointState::Read(options.cdn, options.channel);
  // Read before anything is written: the release this one follows.
  const std::string previousName = PreviousRelease(options, result.platformFolder, before);
  auto place = [&](std::string_view bytes, const std::string& name, const std::string& md5) {
    (Place(bytes, result.platformFolder / name, md5) ? result.copied : result.kept) += 1;
  };
  for (const Md5Entry& e : entries) {
    const std::string bytes = ReadText(bundles / e.name);
    place(bytes, CdnAddress::RemoteName(e), e.md5);
    // Its zstd frame beside it; content-addressed like the file, so one already there is kept.
    std::error_code ec;
    const fs::path frame = result.platformFolder / CdnAddress::CompressedName(CdnAddress::RemoteName(e));
    // A frame is looked for by name only, so one made at another level stays as it is.
    if (options.compress && !fs::is_regular_file(frame, ec)) {
      WriteWhole(frame, ZstdEncoder::Compress(bytes, options.zstdLevel));
      ++result.compressed;
    }
  }
  // The list follows the files it names, and the version file follows the list, so that a name is
  // written only after the file it points to.
  place(listText, version->md5file, listDigest);

  // The published version record: the build's, and what this CDN offers besides the plain files.
  content_format::VersionRecord published = *version;
  published.compression = options.compress ? std::string(content_format::VersionRecord::Zstd) : std::string();
  // The build's own delta value is dropped; the field is filled again below only when this CDN has
  // deltas to offer.
  published.deltas.clear();
  if (!previousName.empty()) {
    result.previousVersionFile = previousName;
    const auto previous = content_format::VersionRecord::FromJson(ReadText(result.platformFolder / previousName));
    content_format::VersionRecord previousBase = previous.value_or(content_format::VersionRecord{});
    // Compression and deltas describe the CDN, not the build, so they are made equal before
    // comparing. Say build B was published after A with deltas from A: publishing B again finds B
    // itself as the previous release, and without this test it would lose those deltas and get
    // another version file name.
    previousBase.compression = published.compression;
    previousBase.deltas.clear();
    if (previousBase == published) {
      // The same build again: its deltas (from the release before it) stay as they were published.
      published.deltas = previous->deltas;
    } else {
      const auto deltas = MakeDeltas(options, result.platformFolder, previousName, entries, bundles, result);
      if (!deltas.empty()) {
        const std::string text = content_format::DeltaList::Write(deltas);
        const std::string digest = Md5Digest::OfText(text);
        published.deltas = digest + ContentNames::DigestSeparator + std::string(content_format::DeltaList::FileName);
        Place(text, result.platformFolder / published.deltas, digest);
      }
      result.deltas = deltas.size();
    }
  }
  result.deltasName = published.deltas;
  const std::string publishedText = published.ToJson();
  // The digest is of the completed record, so turning compression on or off, or publishing other
  // deltas, gives a version file of another name.
  const std::string versionDigest = Md5Digest::OfText(publishedText);
  result.versionName = versionDigest + ContentNames::DigestSeparator + ContentNames::VersionFile;
  place(publishedText, result.versionName, versionDigest);
  std::int64_t sequence = 0;
  if (options.signKey) {
    // The statement binds the version file to this channel's next release number and an expiry, so
    // an old release served again, or one long past, is refused by hosts.
    if (options.expiresDays < 1) throw ContentError("--expires-days must be 1 or more");
    // The number comes from the history of this platform and channel, which is why the record
    // appended at the end stores it.
    sequence = ReleaseRecord::NextSequence(ReleaseHistory::Read(options.cdn), options.platform, options.channel);
    std::string error;
    const auto statement = content_format::ReleaseStatement::Make(signingKey, versionDigest, options.channel, sequence,
                                                                  content_format::ReleaseStatement::ExpiresIn(options.expiresDays),
                                                                  false, error);
    // Throwing here leaves new files in the folder, but the endpoint state is still untouched and
    // the channel stays on its former release.
    if (!statement) throw ContentError("cannot sign the version file: " + error);
    result.signatureName = statement->FileName(result.versionName);
    if (!nuvo::Files::WriteAllText(result.platformFolder / result.signatureName, statement->ToText(), &error))
      throw ContentError("cannot write " + (result.platformFolder / result.signatureName).string() + ": " + error);
  }

  content_format::VersionAnswer answer;
  answer.ok = true;
  answer.version = result.versionName;
  answer.url = trimmed(options.url.value_or(version->ab_url));
  answer.minimumVer = options.minimumVer;
  answer.permissionsVer = options.permissionsVer;
  answer.signature = result.signatureName;
  // Publishing what the channel already serves changes nothing, not even the history.
  const auto current = before.find(content_format::VersionEndpoint::PlatformKey(options.platform));
  // The state and the history are written separately. A run that ended between the two writes
  // leaves a served release without a history line, and this flag lets the next run add it.
  bool recorded = false;
  for (const ReleaseRecord& r : ReleaseHistory::Read(options.cdn))
    recorded = recorded || (r.platform == options.platform && r.channel == options.channel &&
                            r.versionFile == result.versionName);
  // A publish below 100 percent never counts as unchanged, so it gets a history line even with the
  // same answer.
  const bool unchanged = current != before.end() && current->second == answer && recorded && options.percent == 100;
  // The state is recorded on every publish, unchanged or not; the current answer goes along, or
  // null when the platform has none yet on this channel.
  result.stateFile = EndpointState::Record(options.cdn, options.channel, options.platform,
                                           content_format::StagedRelease::RollingOut(
                                               answer, options.percent, current != before.end() ? &current->second : nullptr));
  result.channel = options.channel;
  result.version = version->version;
  result.build = listDigest;

  ReleaseRecord record;
  record.action = "publish";
  record.time = ReleaseHistory::Now();
  record.platform = options.platform;
  record.channel = options.channel;
  record.version = version->version;
  record.versionFile = result.versionName;
  record.url = answer.url;
  record.minimumVer = answer.minimumVer;
  record.permissionsVer = answer.permissionsVer;
  record.build = listDigest;
  record.signedRelease = options.signKey.has_value();
  record.sequence = sequence;
  record.signature = result.signatureName;
  record.percent = options.percent;
  // Appended last, so the history does not name a release that failed to reach the endpoint state.
  if (!unchanged) ReleaseHistory::Append(options.cdn, record);
  return result;
}

}  // namespace holdfasts::content
