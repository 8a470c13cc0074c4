#pragma once
// Fetches a version file from the CDN, retrying failed attempts, and tells the caller whether the
// content it describes differs from the local version record. Its statics read, write and hash that
// local record (version.txt in the writable bundle folder).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/http_request.h"
#include "framework/app_version.h"
#include "framework/version_res_type.h"

namespace Zel_Framework {

class DownloadVersionFile : public std::enable_shared_from_this<DownloadVersionFile> {
 public:
  using Callback = std::function<void(VersionResType, std::optional<AppVersion>)>;

  // Creates the download and starts its first attempt at once. The instance keeps itself alive until
  // `onCompleted` has run, exactly once, from the frame loop; the returned pointer may be dropped.
  // Up to `failRetryCount` retries follow a failed attempt, each `failRetryDelay` seconds after it.
  // When the URL's file name carries a digest ("<md5>!version.txt"), a text with another MD5 is
  // Unusual: the endpoint's answer names the one file that may be installed. When the host has a
  // release public key, the signature "<url>.sig" is fetched too, and a version file whose signature
  // is missing or does not verify is Unusual. The release keys are `releaseKeys` (the update
  // configuration's, UpdateConfig::ReleaseKeys); none: no signature is asked for.
  // With a release key, `statement` is the name of the release statement the endpoint's answer named
  // (beside the version file; empty: "<url>.sig") and `channel` the release channel this install is
  // on: a statement for another channel or version file, an expired one, or one older than the
  // channel's highest release this install accepted (ReleaseSequences) is refused, each saying so.
  static std::shared_ptr<DownloadVersionFile> Start(std::string url, int failRetryCount, float failRetryDelay,
                                                    Callback onCompleted, std::string statement = {},
                                                    std::string channel = "default",
                                                    std::vector<std::string> releaseKeys = {});

  // An idle object that downloads nothing (what the scripts' parameterless construction gives).
  DownloadVersionFile() = default;

  // Why a fetched version file was refused (an Unusual result): its release signature is missing
  // or does not verify, its digest or record is wrong. Empty when nothing was refused.
  const std::string& Refusal() const { return _refusal; }

  // The local version record, or none when the file is missing or empty. A record that does not
  // parse throws std::runtime_error.
  static std::optional<AppVersion> GetLocalVersionForApp();
  // Replaces the local version record with `version` in its compact JSON form.
  static void WriteLocalVersionFile(const AppVersion& version);
  // MD5 digest of the local version record's text, or none when the file is missing or empty.
  static std::optional<std::string> GetLocalVersionMD5();

 private:
  DownloadVersionFile(std::string url, int failRetryCount, float failRetryDelay, Callback onCompleted);

  void StartDownload(float delay);
  void OnResponse(nuvo::HttpRequest* request);
  // Fetches the signature of `text` and goes on to CheckVersion when it verifies.
  void CheckSignature(std::string text);
  // Why the statement cannot vouch for `text`; empty when it can.
  std::string StatementProblem(const std::string& text, const std::string& statementText) const;
  void CheckVersion(const std::string& text);
  void Complete(VersionResType type, std::optional<AppVersion> version);

  std::string _url;
  int _failRetryCount = 0;
  float _failRetryDelay = 0;
  Callback _onCompleted;
  std::string _refusal;
  std::string _statement;
  std::string _channel = "default";
  std::vector<std::string> _releaseKeys;
};

}  // namespace Zel_Framework
