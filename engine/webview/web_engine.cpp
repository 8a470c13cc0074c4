/*
 * Opens the browser engine's module at the first Get and keeps the engine, or the reason there is
 * none, in one process-wide state. SetModulePath has an effect only before that first Get, because
 * the path is read just once.
 */
#include "engine/webview/web_engine.h"

#include <memory>

#include "engine/core/on_demand_library.h"

namespace nuvo {
namespace {

struct EngineState {
  std::string modulePath;
  std::unique_ptr<OnDemandLibrary> module;
  WebEngineModule* engine = nullptr;
  std::string error;
};

EngineState& State() {
  static EngineState state;
  return state;
}

std::string DefaultModulePath() {
#ifdef HOLDFASTS_WEBVIEW_MODULE
  return OnDemandLibrary::BesideExecutable(WebEngine::kModuleFileName, HOLDFASTS_WEBVIEW_MODULE);
#else
  return OnDemandLibrary::BesideExecutable(WebEngine::kModuleFileName, WebEngine::kModuleFileName);
#endif
}

}  // namespace

void WebEngine::SetModulePath(std::string path) { State().modulePath = std::move(path); }

bool WebEngine::IsLoaded() { return State().engine != nullptr; }

WebEngineModule* WebEngine::Get(std::string* error) {
  EngineState& s = State();
  // `module` is set even when loading fails, so it marks the attempt, not success, and a failed
  // load is not tried again.
  if (s.module == nullptr) {
    // decltype names the function's type without linking to it. Bind fills the pointer in, so
    // `create` may be called only after Load has succeeded.
    decltype(&holdfasts_web_engine_create) create = nullptr;
    s.module = std::make_unique<OnDemandLibrary>(
        "the web view's browser engine", std::vector<std::string>{s.modulePath.empty() ? DefaultModulePath() : s.modulePath},
        "install libwpewebkit-1.1-0 and libwpebackend-fdo-1.0-1, and keep " + std::string(kModuleFileName) +
            " beside holdfasts",
        [&create](const OnDemandLibrary& l, std::string* e) { return l.Bind(create, "holdfasts_web_engine_create", e); });
    if (!s.module->Load(&s.error)) {
      // The reason is kept: later views fail the same way at once.
    } else {
      s.engine = create(&s.error);
      if (s.engine == nullptr && s.error.empty()) s.error = "the browser engine did not start";
    }
  }
  if (s.engine == nullptr && error != nullptr) *error = s.error;
  return s.engine;
}

}  // namespace nuvo
