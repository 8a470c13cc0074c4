#pragma once
// A web page laid over the game's screen: the platform's web-view component. It loads an address or
// an HTML text into a page of the browser engine (started by the first view: WebEngine), shows the
// page's frames at its rectangle over every canvas, passes the pointer inside that rectangle and the
// keys to the page, runs page script and reports the page's events. A page talks to the game by
// navigating to a message scheme ("holdfasts://close?x=1"): the view cancels that navigation and
// raises a message instead. Addresses are checked (WebAddressRules): file: only inside the game's
// data folders, no scheme but the web's, the messages' and file:.
//
// Events are raised on the main thread at the frame's network step, while the engine runs, and
// each passes the view first. Should close (the back key on the top shown view): the view hides
// unless a listener answers false. The eighth event, the page's web content process ending, is one
// error line: the next load starts a new process.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/rect.h"
#include "engine/core/behaviour.h"
#include "engine/render/display_orientation.h"
#include "engine/core/math/color.h"
#include "engine/ui/ui_event.h"
#include "engine/webview/web_call_result.h"
#include "engine/webview/web_message.h"
#include "engine/webview/web_page.h"

namespace nuvo {

class Texture2D;

class WebView : public Behaviour {
 public:
  static constexpr const char* kDefaultMessageScheme = "holdfasts";
  // Page error codes of the view's own refusals (the engine's codes are its own numbers).
  static constexpr int kErrorRefusedAddress = -1000;  // a file: address outside the data folders
  static constexpr int kErrorNoEngine = -1001;        // the browser engine could not be started

  WebView();
  ~WebView() override;

  void LoadUrl(const std::string& url);
  void LoadHtml(const std::string& html, const std::string& baseUrl);
  void Reload();
  void Stop();
  void GoBack();
  void GoForward();
  bool CanGoBack() const;
  bool CanGoForward() const;
  // `callback` gets the result on a later frame (never after the view is destroyed).
  void RunScript(const std::string& script, std::function<void(WebCallResult)> callback);
  void Show();
  void Hide();
  bool IsShown() const { return shown_; }
  // Screen pixels from the top-left, like pointer actions; sizes below 1 count as 1.
  void SetRect(int x, int y, int width, int height);
  Rect GetRect() const;
  void SetBackgroundColor(const Color& color);
  void SetUserAgent(const std::string& userAgent);
  // Navigations to `name` (without "://") become messages; "holdfasts" is registered from the start.
  void AddMessageScheme(const std::string& name);

  // The page's frames, straight RGBA (the page's size; transparent until its first frame).
  Texture2D* GetTexture() const { return texture_.get(); }
  // Frames copied into the texture since the view was made.
  long FramesReceived() const { return framesReceived_; }
  // Whether every pixel of the last frame is opaque (a page with a background of its own).
  bool FrameOpaque() const { return frameOpaque_; }
  // Ends the page's web content process (tests; the next load starts a new one).
  void TerminateWebProcess();

  UIEvent<WebView*, std::string> onPageStarted;
  UIEvent<WebView*, int, std::string> onPageFinished;
  UIEvent<WebView*, int, std::string> onPageErrReceived;
  UIEvent<WebView*, WebMessage> onMessageReceived;
  UIEvent<bool(WebView*)> onShouldClose;
  UIEvent<WebView*, int> onKeyCodeReceived;
  UIEvent<WebView*, DisplayOrientation> onOrientationChanged;

  // Called by the web views' frame work (WebViewHost, WebViewInput).
  void RaisePending();
  // The back key: should close, then hidden unless a listener said no.
  void RequestClose();
  void SendKey(int code, bool down);
  void SendPointer(WebPointerKind kind, float screenX, float screenY, int button);
  void RaiseOrientationChanged(DisplayOrientation orientation);
  // When the view was last shown (the top shown view is the latest).
  long ShownOrder() const { return shownOrder_; }

  void Awake() override;
  void OnDestroy() override;

 private:
  class Client;

  // Creates the page on first need; false (one page error queued) when the engine cannot be had.
  bool EnsurePage();
  // An event for RaisePending (the frame's network step).
  void Queue(std::function<void()> event);
  // Whether the page may go to `url`; a message, a refusal or an ignored scheme is dealt with here.
  bool Allow(const std::string& url);
  void CopyFrame(const std::uint8_t* pixels, int width, int height, int stride, bool opaque);

  std::unique_ptr<Client> client_;
  std::unique_ptr<WebPage> page_;
  std::unique_ptr<Texture2D> texture_;
  std::deque<std::function<void()>> pending_;
  std::vector<std::string> messageSchemes_{kDefaultMessageScheme};
  int x_ = 0;
  int y_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool shown_ = false;
  long shownOrder_ = 0;
  long framesReceived_ = 0;
  bool frameOpaque_ = false;
  bool engineFailed_ = false;
  std::string userAgent_;
  std::optional<Color> background_;
};

}  // namespace nuvo
