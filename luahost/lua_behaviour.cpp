#include "luahost/lua_behaviour.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "engine/core/component_dispatcher.h"
#include "engine/core/time.h"
#include "engine/lua/lua_error.h"
#include "luahost/lua_behaviour_updates.h"
#include "luahost/lumo_manager.h"

// The template begins with a line feed so that it starts on a line of its own after the
// script's last line; its six functions share the one object that Awake makes.
const std::string LuaBehaviour::registFunc =
    "\nlocal curObj\nfunction Awake()\n\tcurObj = CurObj.new(CurObj.__cname, self)\n\tcurObj:Awake()\nend\n"
    "function Start()\n\tcurObj:Start()\nend\nfunction Update()\n\tcurObj:Update()\nend\n"
    "function OnDestroy()\n\tcurObj:OnDestroy()\nend\nfunction OnEnable()\n\tcurObj:OnEnable()\nend\n"
    "function OnDisable()\n\tcurObj:OnDisable()\nend\n";

namespace {

// The entry as a parameterless function, or an empty reference when it is not a function.
nuvo::LuaFunction FunctionEntry(const nuvo::LuaTable& env, const char* name) {
  nuvo::LuaValue value = env.RawGet(name);
  return value.IsFunction() ? value.AsFunction() : nuvo::LuaFunction();
}

void CallIfSet(const nuvo::LuaFunction& function) {
  if (!function.Empty()) function.Call();
}

}  // namespace

LuaBehaviour::LuaBehaviour() = default;

LuaBehaviour::~LuaBehaviour() = default;

void LuaBehaviour::Awake() {
  // 1. The shared environment: the manager's current one.
  nuvo::LuaEnv* env = Zel_Framework::LumoManager::Instance()->GetLuaEnv();
  luaEnv = nuvo::Ref<nuvo::LuaEnv>(env);
  if (env == nullptr)
    throw std::runtime_error("LuaBehaviour '" + luaScriptPath +
                             "' has no Lua environment to run in (LumoManager.Init has not run, or it failed)");

  // 2.-3. The instance environment: names it lacks are looked up in the globals; names the
  // script assigns land in it. The metatable stays attached once the host lets go of it.
  scriptEnv = env->NewTable();
  {
    nuvo::LuaTable meta = env->NewTable();
    meta.RawSet("__index", env->Global());
    scriptEnv.SetMetatable(meta);
  }

  // 4.-5. The component itself, then the configured values (which may overwrite "self").
  scriptEnv.RawSet("self", this);
  SetInjectValue();

  // 6.-7. The script's text with the template after it, as one chunk in the instance environment.
  std::string chunk = Zel_Framework::LumoManager::Instance()->GetLuaScriptContent(luaScriptPath).value_or("");
  chunk += registFunc;
  // Every component of a script shares its compiled functions: only closures and tables are its own.
  env->DoSharedString(chunk, luaScriptPath.empty() ? std::string("LuaBehaviour") : luaScriptPath, scriptEnv);

  // 8.-9. The template's functions (they replace any of the same names the script defined).
  nuvo::LuaFunction awake = FunctionEntry(scriptEnv, "Awake");
  luaStart = FunctionEntry(scriptEnv, "Start");
  luaUpdate = FunctionEntry(scriptEnv, "Update");
  luaOnDestroy = FunctionEntry(scriptEnv, "OnDestroy");
  luaOnEnable = FunctionEntry(scriptEnv, "OnEnable");
  luaOnDisable = FunctionEntry(scriptEnv, "OnDisable");
  nuvo::ComponentDispatcher::Get().GroupChanged();
  CallIfSet(awake);
}

void LuaBehaviour::SetInjectValue() {
  if (scriptEnv.Empty()) return;
  for (const Injection& injection : injections) scriptEnv.RawSet(injection.name, injection.value.Get());
  for (const InjectionString& injection : InjectStrings) scriptEnv.RawSet(injection.name, injection.value);
  for (const InjectionFloat& injection : InjectFloats) scriptEnv.RawSet(injection.name, injection.value);
}

void LuaBehaviour::Start() { CallIfSet(luaStart); }

void LuaBehaviour::Update() {
  try {
    CallIfSet(luaUpdate);
  } catch (const nuvo::LuaError& e) {
    // An Update stopped for running past the time limit would cost every frame as much again: this
    // component's Update is called no more (its error line is the dispatcher's, once).
    if (e.StoppedByWatchdog()) {
      luaUpdate.Reset();
      nuvo::ComponentDispatcher::Get().GroupChanged();
    }
    throw;
  }
  Housekeeping();
}

nuvo::UpdateGroup* LuaBehaviour::GetUpdateGroup() {
  return luaUpdate.Empty() ? nullptr : &LuaBehaviourUpdates::Get();
}

void LuaBehaviour::Housekeeping() {
  // At most once a GCInterval for all components together: the first component whose tick comes
  // after the interval runs it.
  const double now = nuvo::Time::TimeSinceStart();
  if (now - lastGCTime > GCInterval) {
    if (nuvo::LuaEnv* env = luaEnv.Get()) {
      env->Tick();
      lastGCTime = static_cast<float>(now);
    }
  }
}

void LuaBehaviour::OnEnable() { CallIfSet(luaOnEnable); }

void LuaBehaviour::OnDisable() { CallIfSet(luaOnDisable); }

void LuaBehaviour::OnDestroy() {
  // Released also when the script's OnDestroy fails, so that a failing script cannot keep its
  // environment from being disposed of.
  struct ReleaseOnExit {
    LuaBehaviour& self;
    ~ReleaseOnExit() { self.ReleaseScriptValues(); }
  } release{*this};
  CallIfSet(luaOnDestroy);
}

void LuaBehaviour::ReleaseScriptValues() noexcept {
  nuvo::ComponentDispatcher::Get().GroupChanged();
  luaStart.Reset();
  luaUpdate.Reset();
  luaOnDestroy.Reset();
  luaOnEnable.Reset();
  luaOnDisable.Reset();
  scriptEnv.Reset();
  luaObj = nuvo::LuaValue();
  InjectStrings.clear();
  InjectFloats.clear();
  injections.clear();
}

bool LuaBehaviour::HoldsScriptValues() const {
  return !luaStart.Empty() || !luaUpdate.Empty() || !luaOnDestroy.Empty() || !luaOnEnable.Empty() ||
         !luaOnDisable.Empty() || !scriptEnv.Empty() || !luaObj.Ref().Empty();
}
