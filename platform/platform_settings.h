#pragma once
// Reads the settings of the platform services into the host context: the WeChat application
// (identifier, secret, OAuth base address), what the desktop's stand-in kits answer, the desktop's
// location source and the Java class path (sections "wechat", "desktop_kits", "location", the key
// "java_class_path"). The WeChat secret may instead come from the environment variable
// HOLDFASTS_WECHAT_APP_SECRET, so that it need not be written in a file; it is never logged, shown
// in an error text or written anywhere.

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/host_context.h"

class PlatformSettings {
 public:
  static constexpr const char* kSecretVariable = "HOLDFASTS_WECHAT_APP_SECRET";

  // Fills `context.services` and `context.location` from `settings` (a JSON object) and the
  // environment. Returns an empty text, or what is wrong (a section or value of the wrong type,
  // named by its key, never by its value) and what to do.
  static std::string Read(const nlohmann::ordered_json& settings, nuvo::HostContext& context);
};
