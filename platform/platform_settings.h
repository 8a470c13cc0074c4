#pragma once
// The platform services' settings: the WeChat application (identifier, secret, OAuth base address),
// what the desktop's stand-in kits answer and the Java class path of the desktop's VM (sections
// "wechat", "desktop_kits", the key "java_class_path"). The runner reads them with Read, which also
// fills the engine's location source from the section "location", and hands them to the bridge
// (PlatformBridge::Install).
//
// They are also installed for the run (PlatformSettings::Use) for the hub's class-level settings
// PlatformWrapper::AppId and AppSecret and the token exchanges made with them.
//
// The WeChat secret may instead come from the environment variable HOLDFASTS_WECHAT_APP_SECRET, so
// that it need not be written in a file; it is never logged, shown in an error text or written
// anywhere.

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/ambient.h"
#include "engine/core/location_source.h"

struct PlatformSettings : nuvo::Ambient<PlatformSettings> {
  static constexpr const char* kSecretVariable = "HOLDFASTS_WECHAT_APP_SECRET";

  std::string wechatAppId;      // PlatformWrapper.AppId
  std::string wechatAppSecret;  // PlatformWrapper.AppSecret; never logged, shown or written
  std::string wechatOAuthUrl = "https://api.weixin.qq.com";  // base of the OAuth2 token endpoints
  // What the desktop's stand-in kits answer, by key ("wechat_code", "channel", "throw.GetPf", ...).
  std::map<std::string, std::string> kitAnswers;
  // The class path of the desktop's Java VM; empty: holdfasts-bridge.jar beside the executable.
  std::string javaClassPath;

  // Fills `services` and `location` (the engine's desktop location source) from `settings` (a JSON
  // object) and the environment. Returns an empty text, or what is wrong (a section or value of the
  // wrong type, named by its key, never by its value) and what to do.
  static std::string Read(const nlohmann::ordered_json& settings, PlatformSettings& services,
                          nuvo::LocationSource& location);
};
