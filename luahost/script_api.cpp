#include "luahost/script_api.h"

#include <utility>
#include <vector>

#include "engine/animation/animation_lua.h"
#include "engine/assets/assets_lua.h"
#include "engine/audio/audio_lua.h"
#include "engine/io/script_storage_lua.h"
#include "engine/lua/engine_types_lua.h"
#include "engine/tween/tween_lua.h"
#include "engine/lua/lua_env.h"
#include "engine/ui/ui_lua.h"
#include "engine/net/net_lua.h"
#include "engine/render/render_lua.h"
#include "framework/framework_lua.h"
#include "luahost/luahost_lua.h"

namespace {

struct ApiState {
  bool registered = false;
  std::vector<ScriptApi::Registrar> registrars;
};

ApiState& State() {
  static ApiState state;
  return state;
}

void RegisterFramework() {
  Zel_Framework::RegisterResourceManagerLua();
  Zel_Framework::RegisterManifestLua();
  Zel_Framework::RegisterGameUtilityLua();
  Zel_Framework::RegisterAssetBundleUtilityLua();
  Zel_Framework::RegisterGameConfigLua();
  Zel_Framework::RegisterWWWManagerLua();
  Zel_Framework::RegisterDownloadVersionFileLua();
  Zel_Framework::RegisterMD5DataLua();
}

}  // namespace

void RegisterScriptApi() {
  ApiState& state = State();
  if (state.registered) return;
  state.registered = true;
  // Bases before the classes derived from them: engine types first.
  nuvo::RegisterEngineTypesForLua();
  nuvo::RegisterUiTypesForLua();
  nuvo::RegisterAssetBundleLua();
  nuvo::RegisterTextAssetLua();
  nuvo::RegisterResourcesLua();
  nuvo::RegisterTexture2DLua();
  nuvo::RegisterSpriteLua();
  nuvo::RegisterScriptStorageLua();
  nuvo::RegisterTweensLua();
  nuvo::RegisterHttpRequestLua();
  nuvo::RegisterAnimationLua();
  nuvo::RegisterAudioLua();
  nuvo::RegisterWorldRenderersLua();
  RegisterFramework();
  Zel_Framework::RegisterLumoManagerLua();
  RegisterLuaBehaviourLua();
  RegisterCoroutineRunnerLua();
  // Registrars may add further registrars; each runs once.
  for (std::size_t i = 0; i < state.registrars.size(); ++i) {
    ScriptApi::Registrar registrar = state.registrars[i];
    registrar();
  }
}

void ScriptApi::AddRegistrar(Registrar registrar) {
  if (!registrar) return;
  ApiState& state = State();
  if (state.registered) {
    registrar();
    return;
  }
  state.registrars.push_back(std::move(registrar));
}

bool ScriptApi::Registered() { return State().registered; }
