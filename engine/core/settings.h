#pragma once
// The host's settings: one JSON object read from a file, overridden by command-line flags.

#include <optional>
#include <span>
#include <string_view>
#include <vector>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nuvo {

class Settings {
 public:
  static Settings& Get();

  // Replaces the settings with the file's object. False with `error` when the file cannot be
  // read or is not a JSON object; the settings are then left as they were.
  bool LoadFile(const std::string& path, std::string& error);
  // The same from the file's text; `origin` names it in the error ("the settings file <origin> ...").
  bool LoadText(std::string_view text, std::string_view origin, std::string& error);

  // The keys of the settings that are not among `known`, each with the known key nearest to it in
  // spelling (empty when none is near), in the file's order.
  struct UnknownKey {
    std::string key;
    std::string nearest;
  };
  std::vector<UnknownKey> UnknownKeys(std::span<const std::string_view> known) const;

  std::string Text(const std::string& key, const std::string& fallback = {}) const;
  int Int(const std::string& key, int fallback = 0) const;
  bool Bool(const std::string& key, bool fallback = false) const;
  bool Has(const std::string& key) const;
  void Set(const std::string& key, nlohmann::json value);
  void Clear();
  const nlohmann::ordered_json& Values() const { return values_; }

 private:
  nlohmann::ordered_json values_ = nlohmann::ordered_json::object();
};

}  // namespace nuvo
