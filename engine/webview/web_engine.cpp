#include "engine/webview/web_engine.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace nuvo {
namespace {

struct EngineState {
  std::string modulePath;
  bool tried = false;
  WebEngineModule* engine = nullptr;
  std::string error;
};

EngineState& State() {
  static EngineState state;
  return state;
}

std::string DefaultModulePath() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path beside = exe.parent_path() / WebEngine::kModuleFileName;
    if (std::filesystem::exists(beside, ec)) return beside.string();
  }
#ifdef HOLDFASTS_WEBVIEW_MODULE
  return HOLDFASTS_WEBVIEW_MODULE;
#else
  return WebEngine::kModuleFileName;
#endif
}

}  // namespace

void WebEngine::SetModulePath(std::string path) { State().modulePath = std::move(path); }

bool WebEngine::IsLoaded() { return State().engine != nullptr; }

WebEngineModule* WebEngine::Get(std::string* error) {
  EngineState& s = State();
  if (!s.tried) {
    s.tried = true;
    const std::string path = s.modulePath.empty() ? DefaultModulePath() : s.modulePath;
    // Kept open to the end of the process: the engine's threads and web processes live as long.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* why = dlerror();
      s.error = "cannot open " + path + ": " + (why != nullptr ? why : "unknown error");
    } else if (auto* create = reinterpret_cast<decltype(&holdfasts_web_engine_create)>(dlsym(module, "holdfasts_web_engine_create"));
               create == nullptr) {
      s.error = path + " has no entry point holdfasts_web_engine_create";
    } else {
      s.engine = create(&s.error);
      if (s.engine == nullptr && s.error.empty()) s.error = "the browser engine did not start";
    }
  }
  if (s.engine == nullptr && error != nullptr) *error = s.error;
  return s.engine;
}

}  // namespace nuvo
