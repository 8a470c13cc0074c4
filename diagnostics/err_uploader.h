#pragma once
// Sends the scripts' error messages to an error collection address by HTTP GET, tagged with the
// player's identifier, and leaves out a message that repeats the one sent just before. The scripts
// set the address prefix in the global UPLOADER_ERR_URI and the identifier in PLAYER_ID; both are
// read when first needed and kept once they are not empty.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/lua/lua_env.h"

class ErrUploader : public nuvo::Behaviour {
 public:
  // The uploader; set when the component wakes.
  static inline nuvo::Ref<ErrUploader> Instance;

  // The live uploader, or a new one on a new scene object "ErrUploader" kept across scene loads.
  static ErrUploader* GetInstance();

  // Starts the upload of one message; the checks and the sending of the request happen within
  // this call, the answer is awaited by a step routine of this component. An empty message, or
  // one whose formatted form equals curErrMsg, sends nothing. "upload err ok!" is logged once a
  // request finished without network error and with a status below 400.
  void UploadErrMsg(std::string_view errMsg);

  // The player identifier (global PLAYER_ID) and the address prefix (global UPLOADER_ERR_URI):
  // read from the scripts' environment while empty, kept once not empty.
  const std::string& PlayerId();
  const std::string& Uri();

  // The most bytes the encoded message takes in an address, so that the request line stays within
  // the 8 KiB that servers commonly accept: a longer message is cut to fit, and
  // " [cut: <length> bytes in all]" at its end says so.
  static constexpr std::size_t kMaxEncodedMessage = 7 * 1024;

  // "[Player_ID = <PlayerId>]------------>>> <errMsg>".
  std::string FormatMessage(std::string_view errMsg);
  // Uri() followed by the percent-encoded formatted message (cut to kMaxEncodedMessage).
  std::string RequestAddress(std::string_view formattedMessage);

  void Awake() override;
  void OnDestroy() override;

  // The last message sent, formatted; "" until one was.
  std::string curErrMsg;
  // The environment the globals are read from; see ScriptEnv().
  nuvo::Ref<nuvo::LuaEnv> luaEnv;

 private:
  nuvo::Routine UploadRoutine(std::string errMsg);
  // The environment the scripts live in now: the Lua environment manager's current one (after a
  // restart it replaces the one remembered at creation), else the remembered one while it is open.
  // Never a disposed environment; null when there is none.
  nuvo::LuaEnv* ScriptEnv();
  // The global as text: a string as it is, a number in Lua's notation, anything else "".
  std::string ReadGlobal(const char* name);
  const std::string& Cached(std::string& slot, const char* global);

  std::string playerId;
  std::string uri;
};
