/*
 * Turns the settings JSON and one environment variable into the fields of PlatformSettings and of
 * the location source. Read takes the WeChat section, the environment, the kits, the location and
 * the class path in that order, and returns the text of the first problem it meets. The helpers
 * share one rule: an absent key leaves its target alone, a wrong type fills the error text.
 * Targets are written along the way, so after an error they may hold part of the new settings.
 */
#include "platform/platform_settings.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string_view>

#include "framework/content_format/remote_checks.h"

namespace {

using nlohmann::ordered_json;

// A section: absent is fine, anything but an object is an error.
const ordered_json* Section(const ordered_json& settings, const char* name, std::string& error) {
  if (!settings.is_object() || !settings.contains(name)) return nullptr;
  const ordered_json& section = settings[name];
  // A JSON null counts as a wrong type too. The caller gets a null pointer both for an absent
  // section and for a bad one, so it has to look at `error` to tell them apart.
  if (!section.is_object()) {
    error = std::string("settings: \"") + name + "\" must be an object";
    return nullptr;
  }
  return &section;
}

bool ReadText(const ordered_json& section, const char* section_name, const char* key, std::string& out,
              std::string& error) {
  // Absent is a success with `out` untouched, so the default the caller put there stays in force.
  if (!section.contains(key)) return true;
  if (!section[key].is_string()) {
    error = std::string("settings: \"") + section_name + "." + key + "\" must be a text";
    return false;
  }
  out = section[key].get<std::string>();
  return true;
}

bool ReadNumber(const ordered_json& section, const char* key, double& out, std::string& error) {
  if (!section.contains(key)) return true;
  if (!section[key].is_number()) {
    error = std::string("settings: \"location.") + key + "\" must be a number";
    return false;
  }
  out = section[key].get<double>();
  return true;
}

// True for a host of this machine: "localhost", an IPv4 address 127.x.y.z, or [::1].
bool IsLoopbackHost(std::string host) {
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  if (host == "localhost" || host == "[::1]") return true;
  in_addr address{};
  return ::inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

// The token endpoint receives the app secret and the code: https, or plain http only to a loopback
// address (a test endpoint on this machine), where nothing crosses a network in the clear.
bool IsSafeOAuthUrl(std::string_view url) {
  using holdfasts::content_format::RemoteChecks;
  if (!RemoteChecks::AddressProblem(url, false).empty()) return false;
  if (RemoteChecks::IsHttps(url)) return true;
  std::string_view authority = url.substr(7);  // "http://", in any letter case
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  // A bracketed IPv6 host has colons of its own, so it is cut after its "]" and not at the first
  // colon: "[::1]:8080" gives "[::1]".
  if (host.starts_with('[')) {
    host = host.substr(0, host.find(']') == std::string_view::npos ? host.size() : host.find(']') + 1);
  } else if (const auto colon = host.find(':'); colon != std::string_view::npos) {
    host = host.substr(0, colon);
  }
  return IsLoopbackHost(std::string(host));
}

std::string ReadLocation(const ordered_json& section, nuvo::LocationSource& source) {
  std::string error;
  std::string kind = "fixed";
  if (!ReadText(section, "location", "source", kind, error)) return error;
  using Outcome = nuvo::LocationSource::Outcome;
  if (kind == "disabled") {
    // This kind and the next two set one field each; "fixed" sets none and keeps what `source`
    // already holds.
    source.enabledByUser = false;
  } else if (kind == "never-ready") {
    source.outcome = Outcome::NeverReady;
  } else if (kind == "failing") {
    source.outcome = Outcome::Failed;
  } else if (kind != "fixed") {
    return "settings: \"location.source\" must be disabled, never-ready, failing or fixed (got '" + kind + "')";
  }
  // Without its key, startSeconds keeps its present value, while the six parts of the reading fall
  // back to 0. The order must match `keys`, since one index serves both arrays.
  double values[7] = {source.startSeconds, 0, 0, 0, 0, 0, 0};
  const char* keys[7] = {"start_seconds", "latitude", "longitude", "altitude", "horizontal_accuracy",
                         "vertical_accuracy", "timestamp"};
  for (int i = 0; i < 7; ++i)
    if (!ReadNumber(section, keys[i], values[i], error)) return error;
  source.startSeconds = values[0];
  // Only the timestamp stays a double: as a float, 1700000000.5 would land on a multiple of 128.
  source.reading = {static_cast<float>(values[1]), static_cast<float>(values[2]), static_cast<float>(values[3]),
                    static_cast<float>(values[4]), static_cast<float>(values[5]), values[6]};
  return {};
}

}  // namespace

std::string PlatformSettings::Read(const ordered_json& settings, PlatformSettings& services,
                                   nuvo::LocationSource& location) {
  std::string& appId = services.wechatAppId;
  std::string& appSecret = services.wechatAppSecret;
  std::string& oauthUrl = services.wechatOAuthUrl;
  std::map<std::string, std::string>& kitAnswers = services.kitAnswers;
  std::string error;
  if (const ordered_json* wechat = Section(settings, "wechat", error)) {
    if (!ReadText(*wechat, "wechat", "app_id", appId, error) ||
        !ReadText(*wechat, "wechat", "app_secret", appSecret, error) ||
        !ReadText(*wechat, "wechat", "oauth_url", oauthUrl, error))
      return error;
    while (!oauthUrl.empty() && oauthUrl.back() == '/') oauthUrl.pop_back();
    if (!IsSafeOAuthUrl(oauthUrl))
      return "settings: \"wechat.oauth_url\" must be an https:// address (http:// only for a loopback host such as "
             "127.0.0.1 or localhost: the token exchange carries the app secret and the login code)";
  }
  if (!error.empty()) return error;
  // Placed after the section so that the variable wins over the file's app_secret. It counts even
  // with no "wechat" section, and an empty value is treated as unset.
  if (const char* secret = std::getenv(kSecretVariable); secret != nullptr && *secret != '\0') appSecret = secret;

  if (const ordered_json* kits = Section(settings, "desktop_kits", error)) {
    for (const auto& [key, value] : kits->items()) {
      if ((key == "throw" || key == "null") && value.is_object()) {
        for (const auto& [method, text] : value.items()) {
          if (!text.is_string()) return "settings: \"desktop_kits." + key + "." + method + "\" must be a text";
          // Nested answers are flattened: {"throw": {"GetPf": "x"}} is stored under "throw.GetPf"
          // with the text x.
          kitAnswers[key + "." + method] = text.get<std::string>();
        }
      } else if (value.is_string()) {
        kitAnswers[key] = value.get<std::string>();
      } else {
        return "settings: \"desktop_kits." + key + "\" must be a text";
      }
    }
  }
  if (!error.empty()) return error;

  if (const ordered_json* section = Section(settings, "location", error)) {
    if (std::string why = ReadLocation(*section, location); !why.empty()) return why;
  }
  if (!error.empty()) return error;
  if (settings.is_object() && settings.contains("java_class_path")) {
    if (!settings["java_class_path"].is_string()) return "settings: \"java_class_path\" must be a text";
    services.javaClassPath = settings["java_class_path"].get<std::string>();
  }
  return {};
}
