#include "engine/webview/wpe/wpe_engine.h"

#include <wpe/fdo.h>
#include <wpe/unstable/fdo-shm.h>
#include <wpe/wpe.h>

#include <cstdlib>

#include "engine/webview/wpe/wpe_page.h"

namespace nuvo {

WpeEngine* WpeEngine::Create(std::string* error) {
  // A game's page needs no accessibility bus: without an address the engine asks the session for one
  // and warns when there is none (a headless machine).
  setenv("WEBKIT_A11Y_BUS_ADDRESS", "", 0);
  if (!wpe_loader_init("libWPEBackend-fdo-1.0.so.1")) {
    if (error != nullptr) *error = "cannot load the WPE back end libWPEBackend-fdo-1.0.so.1";
    return nullptr;
  }
  if (!wpe_fdo_initialize_shm()) {
    if (error != nullptr) *error = "cannot initialise the WPE back end for shared-memory frames";
    return nullptr;
  }
  auto* engine = new WpeEngine();
  engine->context_ = webkit_web_context_get_default();
  // Certificates are checked and a TLS error fails the load; nothing turns that off.
  webkit_website_data_manager_set_tls_errors_policy(webkit_web_context_get_website_data_manager(engine->context_),
                                                    WEBKIT_TLS_ERRORS_POLICY_FAIL);
  webkit_web_context_set_cache_model(engine->context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return engine;
}

std::unique_ptr<WebPage> WpeEngine::CreatePage(WebPageClient& client, int width, int height, std::string* error) {
  return WpePage::Create(context_, client, width, height, error);
}

void WpeEngine::Pump(std::chrono::microseconds budget) {
  const auto end = std::chrono::steady_clock::now() + budget;
  while (g_main_context_iteration(nullptr, FALSE) != FALSE)
    if (std::chrono::steady_clock::now() >= end) break;
}

}  // namespace nuvo

extern "C" __attribute__((visibility("default"))) nuvo::WebEngineModule* holdfasts_web_engine_create(std::string* error) {
  static nuvo::WpeEngine* engine = nuvo::WpeEngine::Create(error);
  return engine;
}
