/*
 * Drives one page of the browser engine and turns its reports into events for listeners. The page
 * calls Client during the engine's iteration: frames are copied and navigations answered at once,
 * while load events wait in pending_ until RaisePending runs them in order. LoadUrl and the page's
 * own navigations go through the same check, Allow. EnsurePage makes the page on first need, so
 * size, background and user agent live in members until then. Queued events hold a plain pointer
 * to the view, which is why OnDestroy empties the queue.
 */
#include "engine/webview/web_view.h"

#include <algorithm>

#include "engine/assets/texture2d.h"
#include "engine/core/log.h"
#include "engine/render/key_input.h"
#include "engine/render/screen.h"
#include "engine/webview/web_address_rules.h"
#include "engine/webview/web_engine.h"
#include "engine/webview/web_view_host.h"

namespace nuvo {
namespace {

// Divides the colour by its alpha, rounding to nearest through a / 2: c = 64 with a = 128 gives
// 16384 / 128 = 128. A colour above its alpha is capped at 255. The alpha must not be 0; CopyFrame
// handles that case itself.
std::uint8_t Unpremultiply(std::uint8_t c, std::uint8_t a) {
  return static_cast<std::uint8_t>(std::min(255, (c * 255 + a / 2) / a));
}

}  // namespace

// The page's reports: queued for the frame's network step, except the navigation answer.
class WebView::Client : public WebPageClient {
 public:
  explicit Client(WebView& view) : view_(view) {}

  void OnLoadStarted(const std::string& url) override {
    view_.Queue([this, url] { view_.onPageStarted.Invoke(&view_, url); });
  }
  void OnLoadFinished(int status, const std::string& url) override {
    view_.Queue([this, status, url] { view_.onPageFinished.Invoke(&view_, status, url); });
  }
  void OnLoadFailed(int code, const std::string& message) override {
    view_.Queue([this, code, message] { view_.onPageErrReceived.Invoke(&view_, code, message); });
  }
  bool AllowNavigation(const std::string& url) override { return view_.Allow(url); }
  void OnFrame(const std::uint8_t* pixels, int width, int height, int stride, bool opaque) override {
    view_.CopyFrame(pixels, width, height, stride, opaque);
  }
  void OnProcessEnded(const std::string& reason) override {
    Log::Error("WebView: the page's web content process " + reason + "; the next load starts a new one");
  }

 private:
  WebView& view_;
};

// The 1x1 texture gives GetTexture something to return before the first frame sets the real size.
WebView::WebView() : client_(std::make_unique<Client>(*this)), texture_(std::make_unique<Texture2D>(1, 1, "WebView")) {}

// page_ is declared after client_, so it is destroyed first and the client it reports to outlives
// it.
WebView::~WebView() { WebViewHost::Remove(this); }

void WebView::Awake() {
  // A width of 0 means no SetRect yet, since SetRect stores at least 1. The size must be set
  // before EnsurePage, which creates the page with it.
  if (width_ == 0) SetRect(0, 0, Screen::Width(), Screen::Height());
  WebViewHost::Add(this);
  EnsurePage();
}

void WebView::OnDestroy() {
  WebViewHost::Remove(this);
  page_.reset();
  // Cleared after the page is gone, so that anything queued during its destruction is dropped too.
  pending_.clear();
}

bool WebView::EnsurePage() {
  if (page_ != nullptr) return true;
  // A failure is final for this view: later calls return here, without a new attempt or a second
  // error event.
  if (engineFailed_) return false;
  std::string error;
  WebEngineModule* engine = WebEngine::Get(&error);
  if (engine != nullptr) page_ = engine->CreatePage(*client_, width_, height_, &error);
  if (page_ == nullptr) {
    engineFailed_ = true;
    Log::Error("WebView: the browser engine cannot be started: " + error);
    Queue([this, error] { onPageErrReceived.Invoke(this, kErrorNoEngine, "the browser engine cannot be started: " + error); });
    return false;
  }
  // Settings made before the page existed are applied now.
  if (background_) page_->SetBackgroundColor(background_->r, background_->g, background_->b, background_->a);
  if (!userAgent_.empty()) page_->SetUserAgent(userAgent_);
  return true;
}

void WebView::Queue(std::function<void()> event) { pending_.push_back(std::move(event)); }

void WebView::RaisePending() {
  // A listener may destroy the view or load again: each event is taken off before it runs.
  const Ref<WebView> self(this);
  // The handle is tested first because pending_ may not be read once the view is gone. Events that
  // a listener adds run in this same loop.
  while (self.Get() != nullptr && !pending_.empty()) {
    std::function<void()> event = std::move(pending_.front());
    pending_.pop_front();
    try {
      event();
    } catch (const std::exception& e) {
      Log::Error(std::string("WebView: a listener failed: ") + e.what());
    }
  }
}

bool WebView::Allow(const std::string& url) {
  switch (WebAddressRules::Classify(url, messageSchemes_)) {
    case WebAddressRules::Kind::Web:
      return true;
    case WebAddressRules::Kind::Message:
      // An address that does not parse raises no message, but its navigation is cancelled all the
      // same.
      if (std::optional<WebMessage> message = WebMessage::Parse(url))
        Queue([this, m = std::move(*message)] { onMessageReceived.Invoke(this, m); });
      return false;
    case WebAddressRules::Kind::File: {
      std::string reason;
      if (WebAddressRules::FileAllowed(url, WebAddressRules::DataFolders(), &reason)) return true;
      Queue([this, reason] { onPageErrReceived.Invoke(this, kErrorRefusedAddress, "file: address refused: " + reason); });
      return false;
    }
    case WebAddressRules::Kind::Other:
      Log::Info("WebView: a navigation to a " + WebAddressRules::SchemeOf(url) + ": address was ignored");
      return false;
  }
  return false;
}

// Allow comes first, so a message address given here only queues its message: no page is made or
// loaded for it.
void WebView::LoadUrl(const std::string& url) {
  // Checked here too, so that a refused address never reaches the engine.
  if (!Allow(url) || !EnsurePage()) return;
  page_->LoadUrl(url);
}

void WebView::LoadHtml(const std::string& html, const std::string& baseUrl) {
  // Only a file: base is put to Allow; when refused, it queues the page error and the whole text
  // stays unloaded.
  if (!baseUrl.empty() && WebAddressRules::Classify(baseUrl, {}) == WebAddressRules::Kind::File && !Allow(baseUrl))
    return;
  if (EnsurePage()) page_->LoadHtml(html, baseUrl);
}

void WebView::Reload() {
  if (page_ != nullptr) page_->Reload();
}
void WebView::Stop() {
  if (page_ != nullptr) page_->Stop();
}
void WebView::GoBack() {
  if (page_ != nullptr) page_->GoBack();
}
void WebView::GoForward() {
  if (page_ != nullptr) page_->GoForward();
}
bool WebView::CanGoBack() const { return page_ != nullptr && page_->CanGoBack(); }
bool WebView::CanGoForward() const { return page_ != nullptr && page_->CanGoForward(); }

void WebView::RunScript(const std::string& script, std::function<void(WebCallResult)> callback) {
  if (!EnsurePage()) {
    if (callback) Queue([callback] { callback(WebCallResult{false, {}, "the browser engine cannot be started"}); });
    return;
  }
  // Capturing this is sound because the view owns the page, which calls nothing back after its
  // destruction. Queuing again moves the callback out of the engine's iteration.
  page_->RunScript(script, [this, callback](WebCallResult result) {
    if (callback) Queue([callback, result = std::move(result)] { callback(result); });
  });
}

void WebView::Show() {
  // One counter for all views, so showing an already shown view again brings it to the top.
  static long order = 0;
  shown_ = true;
  shownOrder_ = ++order;
}

void WebView::Hide() { shown_ = false; }

void WebView::SetRect(int x, int y, int width, int height) {
  x_ = x;
  y_ = y;
  // Compared after clamping, so a mere move, or a width going from 0 to -5 (both 1), does not
  // resize the page.
  const bool resized = std::max(width, 1) != width_ || std::max(height, 1) != height_;
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  if (resized && page_ != nullptr) page_->Resize(width_, height_);
}

Rect WebView::GetRect() const {
  return Rect{static_cast<float>(x_), static_cast<float>(y_), static_cast<float>(width_), static_cast<float>(height_)};
}

void WebView::SetBackgroundColor(const Color& color) {
  background_ = color;
  if (page_ != nullptr) page_->SetBackgroundColor(color.r, color.g, color.b, color.a);
}

void WebView::SetUserAgent(const std::string& userAgent) {
  userAgent_ = userAgent;
  if (page_ != nullptr) page_->SetUserAgent(userAgent);
}

void WebView::AddMessageScheme(const std::string& name) {
  std::string scheme = name;
  if (const std::size_t colon = scheme.find(':'); colon != std::string::npos) scheme.resize(colon);
  if (WebAddressRules::SchemeOf(scheme + ":").empty()) throw std::invalid_argument("not a scheme name: \"" + name + "\"");
  // Classified against an empty list, so a scheme registered earlier still counts as Other and is
  // skipped as a duplicate below instead of throwing.
  const WebAddressRules::Kind kind = WebAddressRules::Classify(scheme + ":", {});
  if (kind != WebAddressRules::Kind::Other) throw std::invalid_argument("\"" + scheme + "\" is a web scheme, not a message scheme");
  if (std::find(messageSchemes_.begin(), messageSchemes_.end(), scheme) == messageSchemes_.end())
    messageSchemes_.push_back(scheme);
}

void WebView::TerminateWebProcess() {
  if (page_ != nullptr) page_->TerminateProcess();
}

void WebView::CopyFrame(const std::uint8_t* pixels, int width, int height, int stride, bool opaque) {
  if (width < 1 || height < 1) return;
  if (texture_->Width() != width || texture_->Height() != height) texture_->Resize(width, height);
  std::span<std::uint8_t> out = texture_->MutablePixelData();
  bool allOpaque = true;
  for (int y = 0; y < height; ++y) {
    // Source rows advance by stride, which may include padding, while the texture's rows are
    // packed at width * 4 bytes.
    const std::uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    std::uint8_t* dest = out.data() + static_cast<std::ptrdiff_t>(y) * width * 4;
    for (int x = 0; x < width; ++x, row += 4, dest += 4) {
      // Little-endian ARGB words: bytes B, G, R, A, the colours premultiplied by alpha.
      const std::uint8_t a = opaque ? 255 : row[3];
      // Judged by the pixels, not the flag alone: one pixel with alpha below 255 makes the whole
      // frame count as not opaque.
      allOpaque = allOpaque && a == 255;
      if (a == 255) {
        dest[0] = row[2], dest[1] = row[1], dest[2] = row[0], dest[3] = 255;
      } else if (a == 0) {
        dest[0] = dest[1] = dest[2] = dest[3] = 0;
      } else {
        dest[0] = Unpremultiply(row[2], a), dest[1] = Unpremultiply(row[1], a), dest[2] = Unpremultiply(row[0], a);
        dest[3] = a;
      }
    }
  }
  texture_->Apply(false);
  frameOpaque_ = allOpaque;
  ++framesReceived_;
}

void WebView::RequestClose() {
  Queue([this] {
    const std::vector<bool> answers = onShouldClose.Invoke(this);
    // Without listeners there are no answers, so the view hides; a single false among several
    // keeps it shown.
    if (std::find(answers.begin(), answers.end(), false) == answers.end()) Hide();
  });
  // Raised at once rather than at the next network step; events already waiting go first.
  RaisePending();
}

void WebView::SendKey(int code, bool down) {
  if (page_ != nullptr) page_->Key(static_cast<std::uint32_t>(code), down);
  if (!down) return;
  Queue([this, code] { onKeyCodeReceived.Invoke(this, code); });
  RaisePending();
}

void WebView::SendPointer(WebPointerKind kind, float screenX, float screenY, int button) {
  if (page_ == nullptr) return;
  // A captured pointer may lie outside the rectangle: with x_ = 100, a screen x of 80 becomes -20.
  page_->Pointer(kind, static_cast<int>(screenX) - x_, static_cast<int>(screenY) - y_, button);
}

void WebView::RaiseOrientationChanged(DisplayOrientation orientation) {
  Queue([this, orientation] { onOrientationChanged.Invoke(this, orientation); });
}

}  // namespace nuvo
