/*
 * Gathers the script registrations of the modules and of later contributors behind one
 * process-wide state. Registrars added early wait in a queue that RegisterScriptApi works through
 * after the modules' types; later ones bypass the queue.
 */
#include "luahost/script_api.h"

#include <utility>
#include <vector>

#include "engine/animation/register_animation.h"
#include "engine/assets/register_assets.h"
#include "engine/audio/register_audio.h"
#include "engine/io/register_io.h"
#include "engine/lua/register_lua.h"
#include "engine/net/register_net.h"
#include "engine/render/register_render.h"
#include "engine/tween/register_tween.h"
#include "engine/ui/register_ui.h"
#include "framework/register_framework.h"
#include "luahost/register_luahost.h"

namespace {

struct ApiState {
  bool registered = false;
  std::vector<ScriptApi::Registrar> registrars;
};

// Built on first use, so a registrar can be added even during static initialization of another
// source file.
ApiState& State() {
  static ApiState state;
  return state;
}

}  // namespace

nuvo::ModuleList ScriptApiModules() {
  return nuvo::ModuleList{
      // Core
      nuvo::LuaModule(),
      // Scene
      nuvo::RenderModule(),
      nuvo::UiModule(),
      nuvo::AssetsModule(),
      nuvo::IoModule(),
      nuvo::TweenModule(),
      nuvo::NetModule(),
      nuvo::AnimationModule(),
      nuvo::AudioModule(),
      // Host
      Zel_Framework::FrameworkModule(),
      LuaHostModule(),
  };
}

void RegisterScriptApi() {
  ApiState& state = State();
  if (state.registered) return;
  // Set before the work starts: a nested call returns at once, and a registrar added by a running
  // one is run directly by AddRegistrar.
  state.registered = true;
  ScriptApiModules().RegisterScriptTypes();
  // Registrars may add further registrars; each runs once.
  for (std::size_t i = 0; i < state.registrars.size(); ++i) {
    ScriptApi::Registrar registrar = state.registrars[i];
    registrar();
  }
}

void ScriptApi::AddRegistrar(Registrar registrar) {
  // An empty function is dropped here, since calling it would throw std::bad_function_call.
  if (!registrar) return;
  ApiState& state = State();
  if (state.registered) {
    registrar();
    return;
  }
  state.registrars.push_back(std::move(registrar));
}

bool ScriptApi::Registered() { return State().registered; }
