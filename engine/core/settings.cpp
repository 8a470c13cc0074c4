#include "engine/core/settings.h"

#include <fstream>
#include <sstream>

namespace nuvo {

Settings& Settings::Get() {
  static Settings settings;
  return settings;
}

bool Settings::LoadFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the settings file " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return LoadText(text.str(), path, error);
}

bool Settings::LoadText(std::string_view text, std::string_view origin, std::string& error) {
  auto parsed = nlohmann::ordered_json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    error = "the settings file " + std::string(origin) + " is not a JSON object";
    return false;
  }
  values_ = std::move(parsed);
  return true;
}

std::string Settings::Text(const std::string& key, const std::string& fallback) const {
  const auto it = values_.find(key);
  return it != values_.end() && it->is_string() ? it->get<std::string>() : fallback;
}

int Settings::Int(const std::string& key, int fallback) const {
  const auto it = values_.find(key);
  return it != values_.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

bool Settings::Bool(const std::string& key, bool fallback) const {
  const auto it = values_.find(key);
  return it != values_.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

bool Settings::Has(const std::string& key) const { return values_.contains(key); }
void Settings::Set(const std::string& key, nlohmann::json value) { values_[key] = std::move(value); }
void Settings::Clear() { values_ = nlohmann::ordered_json::object(); }

}  // namespace nuvo
