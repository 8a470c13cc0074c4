#include "diagnostics/err_uploader.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <utility>

#include "diagnostics/script_text.h"
#include "framework/content_format/remote_checks.h"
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

// The percent-encoded length of one byte.
std::size_t EncodedLength(char c) { return nuvo::UriData::IsUnreserved(static_cast<unsigned char>(c)) ? 1 : 3; }

// The formatted message as it can travel in an address: whole when its encoded form fits, else
// cut at a character boundary so that, with a note of the cut at its end, the encoded form still
// fits in ErrUploader::kMaxEncodedMessage bytes (servers refuse longer request lines).
std::string FittingMessage(std::string_view message) {
  std::size_t encoded = 0;
  for (char c : message) encoded += EncodedLength(c);
  if (encoded <= ErrUploader::kMaxEncodedMessage) return std::string(message);
  const std::string note = " [cut: " + std::to_string(message.size()) + " bytes in all]";
  std::size_t room = ErrUploader::kMaxEncodedMessage;
  for (char c : note) room -= EncodedLength(c);
  std::size_t end = 0;
  for (std::size_t used = 0; end < message.size() && used + EncodedLength(message[end]) <= room; ++end)
    used += EncodedLength(message[end]);
  // Never end inside a UTF-8 sequence: step back to the first byte of the cut character.
  while (end > 0 && end < message.size() && (static_cast<unsigned char>(message[end]) & 0xC0) == 0x80) --end;
  return std::string(message.substr(0, end)) + note;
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
  // A NUL or another control character would end or split the request line (a NUL cuts the address
  // there, so the collector would see the prefix alone while the upload counts as done): such an
  // address sends nothing, like one of another kind.
  if (!IsHttpAddress(address) || holdfasts::content_format::RemoteChecks::HasControlCharacter(Uri())) co_return;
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
  return Uri() + nuvo::UriData::Escape(FittingMessage(formattedMessage));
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
