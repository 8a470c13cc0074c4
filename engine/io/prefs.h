#pragma once
// The key-value settings store of the scripts (script name `Prefs`): whole numbers, numbers and
// texts by key, kept in one JSON file in the writable data folder ("prefs.json"), read on first
// use and written by Save through an AtomicFile, so the file is always the old or the new one.
// Saved also when the application pauses and when it quits. A key holds one kind of value at a
// time; reading it as another kind gives the default. An unreadable file gives one warning line
// and an empty store, which the next Save replaces. Main thread only.

#include <cstdint>
#include <string>

namespace nuvo {

class Prefs {
 public:
  static constexpr const char* kFileName = "prefs.json";

  static void SetInt(const std::string& key, std::int32_t value);
  static std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0);
  static void SetFloat(const std::string& key, float value);
  static float GetFloat(const std::string& key, float defaultValue = 0);
  static void SetString(const std::string& key, const std::string& value);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  // Writes the store when it changed since it was read or saved. False (one error line, the old
  // file kept) when the file cannot be written.
  static bool Save();

  // Forgets the store in memory: the next use reads the file again (a new run, tests).
  static void Reload();
};

}  // namespace nuvo
