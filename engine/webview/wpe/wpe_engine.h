#pragma once
// The engine module's engine: WPE's loader and the fdo back end initialised for shared-memory
// buffers, one web context for every page, and the iteration of GLib's default main context.

#include <wpe/webkit.h>

#include "engine/webview/web_engine.h"

namespace nuvo {

class WpeEngine : public WebEngineModule {
 public:
  // Null with `error` when the back end cannot be initialised.
  static WpeEngine* Create(std::string* error);

  std::unique_ptr<WebPage> CreatePage(WebPageClient& client, int width, int height, std::string* error) override;
  void Pump(std::chrono::microseconds budget) override;

 private:
  WebKitWebContext* context_ = nullptr;
};

}  // namespace nuvo
