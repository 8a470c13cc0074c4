#pragma once
// A page on WPE WebKit: a WebKitWebView on the fdo back end's exportable view, whose frames arrive as
// shared-memory buffers. Part of the engine module (linked against WPE, opened with dlopen).

#include <wpe/webkit.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/webview/web_page.h"

struct wpe_view_backend_exportable_fdo;
struct wpe_fdo_shm_exported_buffer;

namespace nuvo {

class WpePage : public WebPage {
 public:
  // Null with `error` when the view cannot be made.
  static std::unique_ptr<WpePage> Create(WebKitWebContext* context, WebPageClient& client, int width, int height,
                                         std::string* error);
  ~WpePage() override;

  void LoadUrl(const std::string& url) override;
  void LoadHtml(const std::string& html, const std::string& baseUrl) override;
  void Reload() override;
  void Stop() override;
  void GoBack() override;
  void GoForward() override;
  bool CanGoBack() const override;
  bool CanGoForward() const override;
  void RunScript(const std::string& script, std::function<void(WebCallResult)> done) override;
  void Resize(int width, int height) override;
  void SetBackgroundColor(float r, float g, float b, float a) override;
  void SetUserAgent(const std::string& userAgent) override;
  void Pointer(WebPointerKind kind, int x, int y, int button) override;
  void Key(std::uint32_t keysym, bool pressed) override;
  void TerminateProcess() override;

 private:
  // Shared with pending script calls, so that a call finishing after the page is gone does nothing.
  struct Life {
    WpePage* page = nullptr;
  };

  WpePage(WebPageClient& client) : client_(client) {}
  static void OnShmBuffer(void* data, wpe_fdo_shm_exported_buffer* buffer);
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
  static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error, gpointer data);
  static gboolean OnTlsErrors(WebKitWebView* view, gchar* uri, GTlsCertificate* certificate,
                              GTlsCertificateFlags errors, gpointer data);
  static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data);
  static void OnProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data);
  static void OnScriptFinished(GObject* source, GAsyncResult* result, gpointer data);
  std::uint32_t Now() const;

  WebPageClient& client_;
  wpe_view_backend_exportable_fdo* exportable_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  std::shared_ptr<Life> life_;
  bool loadFailed_ = false;  // the current load reported a failure: no finished event for it
  bool htmlLoad_ = false;    // the current load is an HTML text: status 0
  std::uint32_t pointerModifiers_ = 0;
};

}  // namespace nuvo
