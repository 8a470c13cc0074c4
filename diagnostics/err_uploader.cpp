#include "diagnostics/err_uploader.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <utility>

#include "diagnostics/script_text.h"
#include "engine/net/uri_data.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/lua/lua_value.h"
#include "engine/net/http.h"
#include "luahost/lumo_manager.h"

namespace {

// Only an HTTP address uploads anything. Without one (UPLOADER_ERR_URI unset, or naming another
// scheme) the address would be taken for a local file to read, so nothing is sent at all.
bool IsHttpAddress(std::string_view address) {
  const auto startsWith = [address](std::string_view prefix) {
    if (address.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(address[i])) != prefix[i]) return false;
    return true;
  };
  return startsWith("http://") || startsWith("https://");
}

}  // namespace

ErrUploader* ErrUploader::GetInstance() {
  if (ErrUploader* live = Instance.Get()) return live;
  nuvo::GameObject* object = nuvo::GameObject::Create("ErrUploader");
  object->AddComponent<ErrUploader>();  // Awake sets Instance and keeps the object across scene loads
  return Instance.Get();
}

void ErrUploader::Awake() {
  Instance = nuvo::Ref<ErrUploader>(this);
  luaEnv = nuvo::Ref<nuvo::LuaEnv>(Zel_Framework::LumoManager::Instance()->GetLuaEnv());
  nuvo::DontDestroyOnLoad(GetGameObject());
}

void ErrUploader::OnDestroy() {
  if (Instance.Get() == this) Instance.Reset();
}

void ErrUploader::UploadErrMsg(std::string_view errMsg) { StartRoutine(UploadRoutine(std::string(errMsg))); }

nuvo::Routine ErrUploader::UploadRoutine(std::string errMsg) {
  if (errMsg.empty()) co_return;
  std::string formatted = FormatMessage(errMsg);
  if (formatted == curErrMsg) co_return;
  // The message counts as sent from here on, whatever the answer: a failed upload is not retried.
  curErrMsg = formatted;
  const std::string address = RequestAddress(formatted);
  if (!IsHttpAddress(address)) co_return;
  std::shared_ptr<nuvo::HttpRequest> request = nuvo::Http::Get(address, {.networkOnly = true});
  co_await std::shared_ptr<nuvo::AsyncOperation>(request);
  if (!request->IsNetworkError() && request->StatusCode() < 400) nuvo::Log::Info("upload err ok!");
}

std::string ErrUploader::FormatMessage(std::string_view errMsg) {
  std::string formatted = "[Player_ID = " + PlayerId() + "]------------>>> ";
  formatted += errMsg;
  return formatted;
}

std::string ErrUploader::RequestAddress(std::string_view formattedMessage) {
  return Uri() + nuvo::UriData::Escape(formattedMessage);
}

const std::string& ErrUploader::PlayerId() { return Cached(playerId, "PLAYER_ID"); }
const std::string& ErrUploader::Uri() { return Cached(uri, "UPLOADER_ERR_URI"); }

const std::string& ErrUploader::Cached(std::string& slot, const char* global) {
  if (slot.empty()) slot = ReadGlobal(global);
  return slot;
}

nuvo::LuaEnv* ErrUploader::ScriptEnv() {
  nuvo::LuaEnv* current = Zel_Framework::LumoManager::Instance()->GetLuaEnv();
  if (current != nullptr && !current->IsDisposed()) {
    if (luaEnv.Get() != current) luaEnv = nuvo::Ref<nuvo::LuaEnv>(current);
    return current;
  }
  nuvo::LuaEnv* remembered = luaEnv.Get();
  return remembered != nullptr && !remembered->IsDisposed() ? remembered : nullptr;
}

std::string ErrUploader::ReadGlobal(const char* name) {
  nuvo::LuaEnv* env = ScriptEnv();
  if (env == nullptr) return {};
  try {
    return ScriptText::Of(env->Global().Get(name));
  } catch (const std::exception&) {
    // A metamethod of the global table that fails (a strict-globals guard) reads as "not set".
    return {};
  }
}
