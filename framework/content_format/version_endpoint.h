#pragma once
// The version endpoint: the update server's answer to "which content is current for my platform".
// The host POSTs a VersionRequest to Path; the server answers with a VersionAnswer, which it reads
// per platform from the CDN's state file (endpoint.json) that the content tool publishes.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/json/json_record.h"

namespace holdfasts::content_format {

struct VersionRequestArgs {
  std::string platform;  // lower case: "android", "ios"
  std::string install;   // the install's random id (32 hex digits); empty: left out of the request
  NUVO_JSON_FIELDS(VersionRequestArgs, platform, install)
};

// {"cmd":"version","args":{"platform":"android","install":"<32 hex digits>"}}; without an install id
// the request is {"cmd":"version","args":{"platform":"android"}}, as before install ids existed.
struct VersionRequest {
  std::string cmd = "version";
  VersionRequestArgs args;
  NUVO_JSON_FIELDS(VersionRequest, cmd, args)

  std::string ToJson() const;
  // The server's reading: none, with `error` saying what is wrong, unless the body is an object with
  // "cmd" "version" and a non-empty text "args.platform"; "args.install" is kept when it is an install
  // id (32 hex digits) and ignored otherwise (a server answers such a request as one without it).
  static std::optional<VersionRequest> Parse(std::string_view body, std::string& error);
};

// {"ok":true,"version":"<digest>!version.txt","url":"<CDN base>","minimumVer":0,"permissionsVer":0}
struct VersionAnswer {
  bool ok = false;         // carried by the server; clients do not read it
  std::string version;     // the current version file's remote name
  std::string url;         // CDN base address, no trailing "/"
  int minimumVer = 0;      // lowest host build code still accepted; 0 or less: no limit
  int permissionsVer = 0;  // permission version; 0 or less: none
  // The signed release statement of the version file (ReleaseStatement), a file beside it; "" for an
  // unsigned release, and then the key is left out of the answer.
  std::string signature;
  NUVO_JSON_FIELDS(VersionAnswer, ok, version, url, minimumVer, permissionsVer, signature)

  std::string ToJson() const;
  // The client's reading (the JSON record rules): none for a text that is not an object.
  static std::optional<VersionAnswer> FromJson(std::string_view text);

  bool operator==(const VersionAnswer&) const = default;
};

// A platform's answer in a channel while a release rolls out: the current answer reaches `percent`
// of the installs (by their InstallId bucket), the others keep `previous`. In the state file the
// platform's object carries "percent" and "previous" beside the answer's fields; at 100 percent it
// has neither, as before staged rollouts existed.
struct StagedRelease {
  VersionAnswer current;
  int percent = 100;                      // 1..100
  std::optional<VersionAnswer> previous;  // what the installs outside the percentage are given

  // The answer for an install: `current` when the rollout reaches its id (InstallId::Reaches), else
  // `previous`. A request without an id gets the fully rolled-out release: `previous` while below 100.
  const VersionAnswer& For(std::string_view installId) const;

  // `release` reaching `percent` of the installs, the others keeping `servedBefore` (null: nothing was
  // served, so the release reaches everyone; the same version file: nothing to stage).
  static StagedRelease RollingOut(const VersionAnswer& release, int percent, const VersionAnswer* servedBefore);
};

class VersionEndpoint {
 public:
  static constexpr std::string_view Path = "/service/newGameVersion/getNewVersion";
  // In the CDN folder: the answers per platform.
  static constexpr std::string_view StateFile = "endpoint.json";

  // The URL the host posts to: the server base (trailing "/" dropped) followed by Path.
  static std::string Url(std::string_view serverBase);

  // A platform as the endpoint speaks of it: the request's `args.platform` and the key ReadState files
  // an answer under are the platform's name in lower case ("Android" -> "android").
  static std::string PlatformKey(std::string_view platform);

  // Reads the state file's text: an object whose object members are platforms' answers (other keys
  // are ignored), keyed here by the platform in lower case, the url without a trailing "/". Missing
  // keys stay at their defaults; a value of the wrong type, or a number that does not fit 32 bits,
  // throws std::runtime_error naming it ("Android.minimumVer is not an integer"), as does text that
  // is not a JSON object.
  static std::map<std::string, VersionAnswer> ReadState(std::string_view text);

  // Sets `platform`'s answer in the state text `state` (none: a new state), keeping the other
  // platforms' answers and any other keys; returns the new text (indented, ending with "\n"). A
  // state that is not a JSON object throws std::runtime_error saying why.
  static std::string RecordInState(std::optional<std::string_view> state, const std::string& platform,
                                   const VersionAnswer& answer);

  // ReadState with each platform's rollout: "percent" an integer 1..100 (absent: 100), "previous" an
  // answer (absent: none; a release below 100 percent without one reaches everyone). Wrong types
  // throw std::runtime_error naming the key, as ReadState's do.
  static std::map<std::string, StagedRelease> ReadStaged(std::string_view text);
  // RecordInState for a staged release ("percent" and "previous" written only below 100 percent).
  static std::string RecordInState(std::optional<std::string_view> state, const std::string& platform,
                                   const StagedRelease& release);
};

}  // namespace holdfasts::content_format
