#include "platform/platform_settings.h"

#include <cstdlib>
#include <map>

namespace {

using nlohmann::ordered_json;

// A section: absent is fine, anything but an object is an error.
const ordered_json* Section(const ordered_json& settings, const char* name, std::string& error) {
  if (!settings.is_object() || !settings.contains(name)) return nullptr;
  const ordered_json& section = settings[name];
  if (!section.is_object()) {
    error = std::string("settings: \"") + name + "\" must be an object";
    return nullptr;
  }
  return &section;
}

bool ReadText(const ordered_json& section, const char* section_name, const char* key, std::string& out,
              std::string& error) {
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

std::string ReadLocation(const ordered_json& section, nuvo::LocationSource& source) {
  std::string error;
  std::string kind = "fixed";
  if (!ReadText(section, "location", "source", kind, error)) return error;
  using Outcome = nuvo::LocationSource::Outcome;
  if (kind == "disabled") {
    source.enabledByUser = false;
  } else if (kind == "never-ready") {
    source.outcome = Outcome::NeverReady;
  } else if (kind == "failing") {
    source.outcome = Outcome::Failed;
  } else if (kind != "fixed") {
    return "settings: \"location.source\" must be disabled, never-ready, failing or fixed (got '" + kind + "')";
  }
  double values[7] = {source.startSeconds, 0, 0, 0, 0, 0, 0};
  const char* keys[7] = {"start_seconds", "latitude", "longitude", "altitude", "horizontal_accuracy",
                         "vertical_accuracy", "timestamp"};
  for (int i = 0; i < 7; ++i)
    if (!ReadNumber(section, keys[i], values[i], error)) return error;
  source.startSeconds = values[0];
  source.reading = {static_cast<float>(values[1]), static_cast<float>(values[2]), static_cast<float>(values[3]),
                    static_cast<float>(values[4]), static_cast<float>(values[5]), values[6]};
  return {};
}

}  // namespace

std::string PlatformSettings::Read(const ordered_json& settings, nuvo::HostContext& context) {
  nuvo::HostContext::Services& services = context.services;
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
    if (oauthUrl.rfind("https://", 0) != 0 && oauthUrl.rfind("http://", 0) != 0)
      return "settings: \"wechat.oauth_url\" must be an http:// or https:// address";
  }
  if (!error.empty()) return error;
  if (const char* secret = std::getenv(kSecretVariable); secret != nullptr && *secret != '\0') appSecret = secret;

  if (const ordered_json* kits = Section(settings, "desktop_kits", error)) {
    for (const auto& [key, value] : kits->items()) {
      if (key == "throw" && value.is_object()) {
        for (const auto& [method, text] : value.items()) {
          if (!text.is_string()) return "settings: \"desktop_kits.throw." + method + "\" must be a text";
          kitAnswers["throw." + method] = text.get<std::string>();
        }
      } else if (value.is_string()) {
        kitAnswers[key] = value.get<std::string>();
      } else {
        return "settings: \"desktop_kits." + key + "\" must be a text";
      }
    }
  }
  if (!error.empty()) return error;

  if (const ordered_json* location = Section(settings, "location", error)) {
    if (std::string why = ReadLocation(*location, context.location); !why.empty()) return why;
  }
  if (!error.empty()) return error;
  if (settings.is_object() && settings.contains("java_class_path")) {
    if (!settings["java_class_path"].is_string()) return "settings: \"java_class_path\" must be a text";
    services.javaClassPath = settings["java_class_path"].get<std::string>();
  }
  return {};
}
