/*
 * Fetches a version file, judges whether its text may be used and how it compares with the local
 * record, and hands the verdict to one callback. A response goes to OnResponse, which retries a
 * failed request, passes the text to CheckSignature when release keys are set, or goes straight to
 * CheckVersion when there are none. These paths end in Complete. A refusal's reason has to be in
 * _refusal before Complete runs, because the callback may ask for it. The static methods work on
 * the local record alone and need no download.
 */
#include "framework/download_version_file.h"

#include <exception>
#include <utility>

#include "engine/core/log.h"
#include "framework/asset_bundle_utility.h"
#include "framework/content_format/cdn_address.h"
#include "framework/content_format/release_signature.h"
#include "framework/content_format/release_statement.h"
#include "framework/content_format/remote_checks.h"
#include "framework/game_config.h"
#include "framework/game_utility.h"
#include "framework/release_sequences.h"
#include "framework/www_manager.h"

namespace Zel_Framework {
namespace {

// The static lives on after the call, so the returned reference stays valid. A started download
// gets it in place of an empty callback, and Complete leaves a copy behind, so _onCompleted can be
// called without a test.
const DownloadVersionFile::Callback& NoCallback() {
  static const DownloadVersionFile::Callback callback = [](VersionResType, std::optional<AppVersion>) {};
  return callback;
}

std::string LocalVersionPath() { return AssetBundleUtility::GetPersistentDataPath(GameConfig::VersionName); }

}  // namespace

DownloadVersionFile::DownloadVersionFile(std::string url, int failRetryCount, float failRetryDelay,
                                         Callback onCompleted)
    : _url(std::move(url)),
      _failRetryCount(failRetryCount),
      _failRetryDelay(failRetryDelay),
      _onCompleted(onCompleted ? std::move(onCompleted) : NoCallback()) {}

std::shared_ptr<DownloadVersionFile> DownloadVersionFile::Start(std::string url, int failRetryCount,
                                                                float failRetryDelay, Callback onCompleted,
                                                                std::string statement, std::string channel,
                                                                std::vector<std::string> releaseKeys) {
  // The constructor is private, so std::make_shared cannot reach it. A shared_ptr must own the
  // object before StartDownload, since shared_from_this throws std::bad_weak_ptr on an object
  // without an owner.
  std::shared_ptr<DownloadVersionFile> download(
      new DownloadVersionFile(std::move(url), failRetryCount, failRetryDelay, std::move(onCompleted)));
  download->_statement = std::move(statement);
  download->_channel = std::move(channel);
  download->_releaseKeys = std::move(releaseKeys);
  // Comes last, because the keys, statement and channel must be in place before a response is
  // handled. The first attempt has no delay; later ones wait _failRetryDelay.
  download->StartDownload(0);
  return download;
}

void DownloadVersionFile::StartDownload(float delay) {
  nuvo::Log::Info("下载版本文件\xEF\xBC\x9A" + _url);  // full-width colon
  // The handler holds the instance: it lives as long as an attempt is pending.
  WWWManager::Instance()->Download(
      _url, [self = shared_from_this()](nuvo::HttpRequest* request) { self->OnResponse(request); }, delay,
      holdfasts::content_format::RemoteChecks::MaxVersionFileBytes);
}

void DownloadVersionFile::OnResponse(nuvo::HttpRequest* request) {
  // A null request stands for a failed attempt, and only that is retried. A text that arrives but
  // is refused ends the download at once.
  if (request != nullptr) {
    if (_releaseKeys.empty()) {
      CheckVersion(request->Text());
    } else {
      CheckSignature(request->Text());
    }
    return;
  }
  // With a count of 3 there are up to four attempts: the failures find 3, 2, 1 and then 0, and the
  // last one reports DownloadFail. A negative count acts like 0.
  if (_failRetryCount <= 0) {
    Complete(VersionResType::DownloadFail, std::nullopt);
    return;
  }
  --_failRetryCount;
  StartDownload(_failRetryDelay);
}

void DownloadVersionFile::CheckSignature(std::string text) {
  using holdfasts::content_format::ReleaseSignature;
  // The statement the endpoint named, beside the version file; only a plain name of that file's own.
  std::string signatureUrl = _url + std::string(ReleaseSignature::FileSuffix);
  // Without a slash in the URL, rfind gives npos, and npos + 1 wraps to 0, so the whole URL is the
  // name.
  const std::string versionName = _url.substr(_url.rfind('/') + 1);
  if (!_statement.empty()) {
    // For the version file ab!version.txt, the statement name ab!version.txt.7.sig passes and
    // cd!version.txt.sig does not. The ban on slashes keeps the fetch in the version file's own
    // folder.
    if (_statement.find('/') != std::string::npos || !_statement.starts_with(versionName + ".") ||
        !_statement.ends_with(ReleaseSignature::FileSuffix)) {
      _refusal = "the release signature was refused: the endpoint names \"" + _statement +
                 "\", which is no release statement of " + versionName;
      nuvo::Log::Error("version file refused: " + _refusal);
      Complete(VersionResType::Unusual, std::nullopt);
      return;
    }
    // Swaps the last path part: cdn/ab!version.txt has 18 characters and its name 14, so the first
    // 4, "cdn/", stay and the statement's name follows them.
    signatureUrl = _url.substr(0, _url.size() - versionName.size()) + _statement;
  }
  // The version text travels inside the handler, since the statement can only be judged against
  // it. A failed fetch here is not retried and gives Unusual, not DownloadFail: the retry count
  // covers the version file alone.
  WWWManager::Instance()->Download(
      signatureUrl, [self = shared_from_this(), text = std::move(text), signatureUrl](nuvo::HttpRequest* request) {
        std::string problem;
        if (request == nullptr)
          problem = signatureUrl + " is missing (it could not be fetched)";
        else
          problem = self->StatementProblem(text, request->Text());
        if (!problem.empty()) {
          self->_refusal = "the release signature was refused: " + (request == nullptr ? problem : signatureUrl + " " + problem);
          nuvo::Log::Error("version file refused: " + self->_refusal);
          self->Complete(VersionResType::Unusual, std::nullopt);
          return;
        }
        self->CheckVersion(text);
      });
}

std::string DownloadVersionFile::StatementProblem(const std::string& text, const std::string& statementText) const {
  using holdfasts::content_format::ReleaseStatement;
  std::string error;
  const std::optional<ReleaseStatement> statement = ReleaseStatement::Parse(statementText, error);
  bool verified = false;
  // One matching key is enough. A statement that did not parse matches none, so after the return
  // below `statement` holds a value and may be dereferenced.
  for (const std::string& key : _releaseKeys) verified = verified || (statement && statement->VerifiedBy(key));
  if (!verified) return "does not verify with the release key (made with another key, or forged)";
  if (statement->digest != GameUtility::MD5FileByContent(text)) return "signs another version file";
  if (statement->channel != _channel)
    return "is signed for the channel " + statement->channel + ", and this install is on " + _channel;
  if (statement->ExpiredAt(ReleaseStatement::Now())) return "expired on " + statement->expires;
  const std::int64_t highest = ReleaseSequences::Highest(_channel);
  // An equal sequence passes, so the current release can be checked again: with 7 as the highest,
  // 7 and 8 pass and 6 is refused.
  if (statement->sequence < highest)
    return "is an older release (release " + std::to_string(statement->sequence) + " of the channel " + _channel +
           "; this install has had release " + std::to_string(highest) + "): a replayed release";
  // The method is const, yet it changes the stored sequence of the channel. This stays behind the
  // checks above, so that a refused statement cannot raise the number that later ones are measured
  // against.
  ReleaseSequences::Accept(_channel, statement->sequence);
  return {};
}

void DownloadVersionFile::CheckVersion(const std::string& text) {
  nuvo::Log::Info(nuvo::Log::Body(text));
  // Only the last step of the try block changes this, so an exception, even one from reading the
  // local record, still reports Unusual.
  VersionResType type = VersionResType::Unusual;
  std::optional<AppVersion> remote;
  std::string error;
  try {
    // The name is the digest of the one text the version endpoint vouches for.
    const std::optional<std::string> expected = holdfasts::content_format::CdnAddress::DigestInName(_url);
    const std::string actual = expected ? GameUtility::MD5FileByContent(text) : std::string();
    if (expected && actual != *expected) {
      error = "version file digest mismatch: " + _url + " holds a text whose MD5 is " + actual;
    } else if ((remote = AppVersion::FromJson(text, error))) {
      // Its addresses are fetched and opened, its list name joined into a path: a record whose
      // values may not be is as unreadable as one that is no record.
      if (const std::string problem = holdfasts::content_format::RemoteChecks::RecordProblem(*remote, _url);
          !problem.empty()) {
        error = "version record refused: " + problem;
      } else {
        // Without a local record the result is DownloadSuccess, the same as for equal versions.
        // Different needs a local record whose version is another one.
        const std::optional<AppVersion> local = GetLocalVersionForApp();
        type = local && local->version != remote->version ? VersionResType::Different : VersionResType::DownloadSuccess;
      }
    }
  } catch (const std::exception& e) {
    remote.reset();
    error = e.what();
  }
  // Drops a record that parsed but was refused, so the callback gets one only with DownloadSuccess
  // or Different.
  if (type == VersionResType::Unusual) remote.reset();
  if (!error.empty()) _refusal = nuvo::Log::Body(error);
  Complete(type, std::move(remote));
  if (!error.empty()) nuvo::Log::Error(nuvo::Log::Body(error));
}

void DownloadVersionFile::Complete(VersionResType type, std::optional<AppVersion> version) {
  // Moved out first: the callback runs once, and whatever it captured is released after it.
  Callback callback = std::exchange(_onCompleted, NoCallback());
  callback(type, std::move(version));
}

std::optional<AppVersion> DownloadVersionFile::GetLocalVersionForApp() {
  const std::optional<std::string> text = GameUtility::SafeReadAllText(LocalVersionPath());
  if (!text || text->empty()) return std::nullopt;
  // A broken record is the script's error at its call (and the caller's exception here).
  std::string error;
  std::optional<AppVersion> record = AppVersion::FromJson(*text, error);
  // A missing record without an error text is not an exception; it is returned as none.
  if (!record && !error.empty()) throw std::runtime_error(error);
  return record;
}

// SafeWriteAllText logs a failed write, and its result is not passed on to the caller.
void DownloadVersionFile::WriteLocalVersionFile(const AppVersion& version) {
  GameUtility::SafeWriteAllText(LocalVersionPath(), version.ToJson());
}

std::optional<std::string> DownloadVersionFile::GetLocalVersionMD5() {
  const std::string path = LocalVersionPath();
  nuvo::Log::Info(path);
  const std::optional<std::string> text = GameUtility::SafeReadAllText(path);
  nuvo::Log::Info(nuvo::Log::Body(text.value_or(std::string())));
  if (!text || text->empty()) return std::nullopt;
  // Hashes the text as stored, not the parsed record, so a change in spacing alone gives another
  // digest.
  std::string digest = GameUtility::MD5FileByContent(*text);
  nuvo::Log::Info(digest);
  return digest;
}

}  // namespace Zel_Framework
