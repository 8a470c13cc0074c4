#pragma once
// The component through which a Lua script drives a scene object: it gives the script a private
// instance environment, injects the values configured in the scene data, runs the script with
// the component template after it, and forwards its life-cycle callbacks to the object that the
// script's class makes. It also paces the Lua environment's housekeeping tick.

#include <string>
#include <vector>

#include "engine/assets/text_asset.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/lua/lua_env.h"
#include "engine/lua/lua_function.h"
#include "engine/lua/lua_table.h"
#include "engine/lua/lua_value.h"
#include "luahost/injection.h"
#include "luahost/injection_float.h"
#include "luahost/injection_string.h"

class LuaBehaviour : public nuvo::Behaviour {
 public:
  // Scene-data fields, in their documented order.
  // The script's module name (resolved by LumoManager); also the chunk name it runs under.
  std::string luaScriptPath;
  // Settable by scene data and scripts; the component itself never reads it.
  nuvo::Ref<nuvo::TextAsset> luaScript;
  std::vector<Injection> injections;
  std::vector<InjectionString> InjectStrings;
  std::vector<InjectionFloat> InjectFloats;

  // The environment components work in: LumoManager's current one as of the most recent
  // component creation. Empty once that environment is gone.
  static inline nuvo::Ref<nuvo::LuaEnv> luaEnv;
  // Frame-clock seconds of the last housekeeping tick, shared by all components.
  static inline float lastGCTime = 0;
  static constexpr float GCInterval = 1.0f;
  // The component template, run after the script's own text in the instance environment.
  static const std::string registFunc;

  LuaBehaviour();
  ~LuaBehaviour() override;

  // A slot for the scripts' own use; the component never reads it.
  nuvo::LuaValue GetLuaObj() const { return luaObj; }
  void SetLuaObj(nuvo::LuaValue obj) { luaObj = std::move(obj); }

  // Engine callbacks. Creation (Awake) fails, and the failure is logged by the dispatcher, when
  // there is no Lua environment, the script cannot be read, or it fails to load or run.
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  // Components with an Update function have theirs called together (lua_behaviour_updates.h).
  nuvo::UpdateGroup* GetUpdateGroup() override;

  // The housekeeping tick of the shared environment, when more than GCInterval has passed since the
  // last one: the second step of every component's frame tick.
  static void Housekeeping();

  // True while the component holds any script value (functions, the instance environment, the
  // scripts' slot): after destruction it holds none, so nothing of it blocks a disposal.
  bool HoldsScriptValues() const;
  // The instance environment (empty before creation and after destruction).
  const nuvo::LuaTable& ScriptEnv() const { return scriptEnv; }

 private:
  friend class LuaBehaviourUpdates;

  // Sets the injection records' entries in the instance environment, in array order.
  void SetInjectValue();
  // Lets go of every script value the component holds; never fails.
  void ReleaseScriptValues() noexcept;

  nuvo::LuaFunction luaStart;
  nuvo::LuaFunction luaUpdate;
  nuvo::LuaFunction luaOnDestroy;
  nuvo::LuaFunction luaOnEnable;
  nuvo::LuaFunction luaOnDisable;
  nuvo::LuaTable scriptEnv;
  nuvo::LuaValue luaObj;
};
