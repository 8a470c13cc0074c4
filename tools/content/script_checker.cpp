/*
 * Compiles Lua sources without running them and turns a failure into one line of text. CheckBundle
 * picks the asset paths that IsScript accepts and passes their bytes to Check, which starts a
 * fresh Lua state for each script, so nothing carries over from one to the next.
 */
#include "tools/content/script_checker.h"

#include <lua.hpp>

#include <memory>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/text_asset.h"

namespace holdfasts::content {
namespace {

// `ending` must be given in lower case, since only the letters of `text` are lowered: "Main.LUA"
// matches ".lua".
bool EndsWithIgnoringCase(std::string_view text, std::string_view ending) {
  if (text.size() < ending.size()) return false;
  const std::string_view tail = text.substr(text.size() - ending.size());
  for (std::size_t i = 0; i < ending.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

struct StateCloser {
  void operator()(lua_State* state) const { lua_close(state); }
};

}  // namespace

bool ScriptChecker::IsScript(std::string_view path) {
  return EndsWithIgnoringCase(path, ".lua.txt") || EndsWithIgnoringCase(path, ".lua");
}

std::optional<std::string> ScriptChecker::Check(std::string_view name, std::span<const std::uint8_t> source) {
  std::string_view text(reinterpret_cast<const char*>(source.data()), source.size());
  // Lua's buffer loader, unlike its file loader, does not skip this mark and would report a syntax
  // error at it.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // A bare state with no library opened: compiling runs nothing.
  const std::unique_ptr<lua_State, StateCloser> state(luaL_newstate());
  if (!state) return std::string(name) + ": cannot start Lua to compile it";
  // "=" makes Lua use the name as given, so its messages read "NAME:LINE: ...".
  const std::string chunkName = "=" + std::string(name);
  if (luaL_loadbufferx(state.get(), text.data(), text.size(), chunkName.c_str(), "t") == LUA_OK) return std::nullopt;
  const char* message = lua_tostring(state.get(), -1);
  // Copied, since the message belongs to the state, which closes on return.
  std::string problem = message ? message : "does not compile";
  // Some messages carry no position, such as the refusal of a binary chunk, and Lua cuts long
  // chunk names short; the full name is put in front of both.
  if (!problem.starts_with(std::string(name) + ":")) problem = std::string(name) + ": " + problem;
  return problem;
}

std::vector<std::string> ScriptChecker::CheckBundle(const std::filesystem::path& file) {
  std::vector<std::string> problems;
  std::unique_ptr<nuvo::AssetBundle> bundle = nuvo::AssetBundle::LoadFromFile(file);
  if (!bundle) return problems;  // the bundle check itself reports an unreadable bundle
  const std::string bundleName = file.filename().string();
  for (const std::string& path : bundle->GetAllAssetNames()) {
    if (!IsScript(path)) continue;
    auto* asset = dynamic_cast<nuvo::TextAsset*>(bundle->LoadAsset(path, nuvo::TextAsset::kAssetType));
    if (asset == nullptr) continue;
    if (auto problem = Check(path, asset->GetBytes())) problems.push_back(bundleName + ": " + *problem);
  }
  bundle->Unload(true);
  return problems;
}

}  // namespace holdfasts::content
