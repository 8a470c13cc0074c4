/*
 * Keeps the settings in one process-wide JSON object and copies it to and from a file. Getters and
 * setters go through Values(), which adds the end-of-frame hook and loads the file when needed.
 * Changes only set a dirty flag; the disk is written by Save, called directly or from the hook.
 * The shared state has no lock.
 */
#include "engine/io/prefs.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/application.h"
#include "engine/core/frame_hooks.h"
#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/files.h"

namespace nuvo {
namespace {

using nlohmann::json;

struct PrefsState {
  std::optional<std::filesystem::path> loadedFrom;  // the file the store was read from
  json values = json::object();  // key -> number (integer or float) or text
  // True while `values` holds changes that are not yet in the file.
  bool dirty = false;
  // The pause state seen at the last end of frame, so the hook can tell the moment of pausing from
  // staying paused.
  bool wasPaused = false;
  // Stays set through Reload, so the hook is not added twice.
  bool hookAdded = false;
};

PrefsState& State() {
  static PrefsState state;
  return state;
}

std::filesystem::path FilePath() { return std::filesystem::path(Application::WritableDataPath()) / Prefs::kFileName; }

// Saves when the application pauses or is about to quit, at the end of that frame.
void AddSaveHook(PrefsState& s) {
  if (s.hookAdded) return;
  s.hookAdded = true;
  s.wasPaused = Application::IsPaused();
  FrameHooks::Add(FramePhase::EndOfFrame, [] {
    PrefsState& st = State();
    const bool paused = Application::IsPaused();
    // True only in the frame where the pause begins; a save that fails then is not repeated each
    // frame of the pause. A requested quit, in contrast, tries at every end of frame while changes
    // remain.
    const bool pausing = paused && !st.wasPaused;
    st.wasPaused = paused;
    if (st.dirty && (pausing || Application::QuitRequested())) Prefs::Save();
  });
}

// The store of the current writable folder, read on first use (and again after the folder changed).
json& Values() {
  PrefsState& s = State();
  AddSaveHook(s);
  const std::filesystem::path path = FilePath();
  // An empty `loadedFrom` never equals a path, so the first use and the use after Reload go on to
  // read the file.
  if (s.loadedFrom == path) return s.values;
  // Set before reading, so a missing or unreadable file is not tried, or warned about, again on
  // each access.
  s.loadedFrom = path;
  s.values = json::object();
  s.dirty = false;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return s.values;
  std::string error;
  auto text = Files::ReadAllText(path, &error);
  json parsed;
  // With exceptions turned off, bad JSON gives a discarded value, which the next test catches.
  if (text) parsed = json::parse(*text, nullptr, false);
  if (!text || parsed.is_discarded() || !parsed.is_object()) {
    Log::Warning("Prefs: " + path.string() + " is unreadable (" + (text ? "not a JSON object" : error) +
                 "); starting with no settings, the next save replaces it");
    return s.values;
  }
  // Booleans, nulls, arrays and nested objects are left out. The store is not marked dirty for
  // that, so the file keeps them until a later change is saved.
  for (auto& [key, value] : parsed.items())
    if (value.is_number() || value.is_string()) s.values[key] = value;
  return s.values;
}

void Store(const std::string& key, json value) {
  // Values() has to run before the flag is set, because a load clears it.
  Values()[key] = std::move(value);
  State().dirty = true;
}

}  // namespace

void Prefs::SetInt(const std::string& key, std::int32_t value) { Store(key, value); }

std::int32_t Prefs::GetInt(const std::string& key, std::int32_t defaultValue) {
  const json& v = Values();
  auto it = v.find(key);
  // A number stored by SetFloat is not an integer in JSON terms, even when whole, so it gives the
  // default here.
  return it != v.end() && it->is_number_integer() ? it->get<std::int32_t>() : defaultValue;
}

void Prefs::SetFloat(const std::string& key, float value) {
  // JSON has no infinities or NaN: they are not stored.
  if (!std::isfinite(value)) throw std::invalid_argument("Prefs.SetFloat: " + key + " must be a finite number");
  // Kept as a floating-point number, so 1.0f is written as 1.0 and is still read back by GetFloat;
  // every float fits a double exactly.
  Store(key, static_cast<double>(value));
}

float Prefs::GetFloat(const std::string& key, float defaultValue) {
  const json& v = Values();
  auto it = v.find(key);
  return it != v.end() && it->is_number_float() ? static_cast<float>(it->get<double>()) : defaultValue;
}

void Prefs::SetString(const std::string& key, const std::string& value) { Store(key, value); }

std::string Prefs::GetString(const std::string& key, const std::string& defaultValue) {
  const json& v = Values();
  auto it = v.find(key);
  return it != v.end() && it->is_string() ? it->get<std::string>() : defaultValue;
}

bool Prefs::HasKey(const std::string& key) { return Values().contains(key); }

void Prefs::DeleteKey(const std::string& key) {
  // Deleting a key that is not there changes nothing and causes no write.
  if (Values().erase(key) > 0) State().dirty = true;
}

void Prefs::DeleteAll() {
  json& v = Values();
  // Has to be tested before the store is emptied in the next step.
  if (!v.empty()) State().dirty = true;
  v = json::object();
}

bool Prefs::Save() {
  // Called before the flag is read, since it may load the file and clear the flag.
  const json& v = Values();
  PrefsState& s = State();
  if (!s.dirty) return true;
  const std::filesystem::path path = FilePath();
  std::string error;
  // The AtomicFile creates its temporary file beside the target, so the folder has to exist first.
  if (!Files::CreateParentFolders(path, &error)) {
    Log::Error("Prefs: cannot save " + path.string() + ": " + error);
    return false;
  }
  AtomicFile file(path);
  // Invalid UTF-8 in a text is kept as replacement characters rather than failing the save.
  if (!file.IsOpen() || !file.Write(v.dump(1, ' ', false, json::error_handler_t::replace)) || !file.Commit()) {
    Log::Error("Prefs: cannot save " + path.string() + ": " + file.Error());
    return false;
  }
  // Cleared only after a successful Commit, so that a failed save can be tried again.
  s.dirty = false;
  return true;
}

void Prefs::Reload() {
  PrefsState& s = State();
  // Makes the next Values() read the file again; changes not yet saved are lost.
  s.loadedFrom.reset();
  s.values = json::object();
  s.dirty = false;
}

}  // namespace nuvo
