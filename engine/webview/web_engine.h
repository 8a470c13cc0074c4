#pragma once
// The browser engine behind every web view: a module (WPE WebKit with the fdo back end's shared-
// memory buffers) opened with dlopen when the first web view is created, so a run that shows no page
// neither loads its libraries nor starts a web process. Its main context is iterated at the frame's
// network step while a view exists, without blocking: until nothing is pending or 2 ms have passed.
// One engine (one web context) per process, kept to the end.

#include <chrono>
#include <memory>
#include <string>

#include "engine/webview/web_page.h"

namespace nuvo {

// What the module provides; its entry point `holdfasts_web_engine_create` returns one.
class WebEngineModule {
 public:
  virtual ~WebEngineModule() = default;
  // A page of `width` x `height` pixels; null with `error` when the engine cannot make one.
  virtual std::unique_ptr<WebPage> CreatePage(WebPageClient& client, int width, int height, std::string* error) = 0;
  // Runs what is pending in the engine's main context, without waiting, for at most `budget`.
  virtual void Pump(std::chrono::microseconds budget) = 0;
};

class WebEngine {
 public:
  static constexpr std::chrono::microseconds kPumpBudget{2000};
  static constexpr const char* kModuleFileName = "libholdfasts-webview.so";

  // The module's file; default: kModuleFileName beside the executable, else the one the build made.
  static void SetModulePath(std::string path);
  // The engine, loading the module on the first call; null with `error` when it cannot be loaded
  // (the reason is kept: later calls fail the same way at once).
  static WebEngineModule* Get(std::string* error);
  static bool IsLoaded();
};

}  // namespace nuvo

// The module's entry point (C linkage, looked up with dlsym). Null with `error` set on failure.
extern "C" nuvo::WebEngineModule* holdfasts_web_engine_create(std::string* error);
