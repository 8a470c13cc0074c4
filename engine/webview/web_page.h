#pragma once
// One page of the browser engine behind a web view, as the engine module makes it: the view drives
// it, it reports back through its WebPageClient. Everything runs on the main thread; the client is
// called only from WebEngine::Pump (while the engine's main context is iterated), never from a
// call on the page itself.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/webview/web_call_result.h"

namespace nuvo {

// What the page tells its view. Calls come from inside the engine's iteration: a client queues what
// scripts must see and answers AllowNavigation at once, without calling back into the page.
class WebPageClient {
 public:
  virtual ~WebPageClient() = default;
  // The main frame starts loading `url`.
  virtual void OnLoadStarted(const std::string& url) = 0;
  // The main frame finished: the main resource's HTTP status (0 for an HTML text).
  virtual void OnLoadFinished(int status, const std::string& url) = 0;
  // The load failed (network, refused, TLS): instead of OnLoadFinished.
  virtual void OnLoadFailed(int code, const std::string& message) = 0;
  // Whether a navigation of the page to `url` may go on; false cancels it.
  virtual bool AllowNavigation(const std::string& url) = 0;
  // A frame of the page: premultiplied BGRA rows top to bottom, `stride` bytes a row. The pixels
  // are only valid during the call.
  virtual void OnFrame(const std::uint8_t* pixels, int width, int height, int stride, bool opaque) = 0;
  // The page's web content process ended (`reason`: crashed, out of memory, terminated).
  virtual void OnProcessEnded(const std::string& reason) = 0;
};

enum class WebPointerKind { Down, Move, Up };

class WebPage {
 public:
  virtual ~WebPage() = default;
  virtual void LoadUrl(const std::string& url) = 0;
  virtual void LoadHtml(const std::string& html, const std::string& baseUrl) = 0;
  virtual void Reload() = 0;
  virtual void Stop() = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual bool CanGoBack() const = 0;
  virtual bool CanGoForward() const = 0;
  // `done` is called once from a later Pump; never after the page is destroyed.
  virtual void RunScript(const std::string& script, std::function<void(WebCallResult)> done) = 0;
  virtual void Resize(int width, int height) = 0;
  // Colour components 0..1.
  virtual void SetBackgroundColor(float r, float g, float b, float a) = 0;
  virtual void SetUserAgent(const std::string& userAgent) = 0;
  // Positions in page pixels from the top-left; `button` 0 left, 1 right, 2 middle.
  virtual void Pointer(WebPointerKind kind, int x, int y, int button) = 0;
  // `keysym` an X keysym (the characters' own codes for printable ASCII).
  virtual void Key(std::uint32_t keysym, bool pressed) = 0;
  // Ends the page's web content process (it reports OnProcessEnded; the next load starts a new one).
  virtual void TerminateProcess() = 0;
};

}  // namespace nuvo
