/*
 * Drives one web page through WebKit's GLib API and the WPE fdo back end, and reports what happens
 * to a WebPageClient. Create builds the exportable view, its back end and the WebKit view in that
 * order, then connects the signals. Calls on the page go into WebKit or the view back end; frames,
 * load progress and process ends come back through static callbacks that get the page as their
 * data pointer. The load callbacks share loadFailed_ and htmlLoad_ to decide which result the
 * client hears. Script results arrive later through a separately allocated call that watches the
 * page's life.
 */
#include "engine/webview/wpe/wpe_page.h"

#include <wayland-server.h>
#include <wpe/fdo.h>
#include <wpe/unstable/fdo-shm.h>
#include <wpe/wpe.h>

#include <algorithm>
#include <chrono>

namespace nuvo {
namespace {

// Button numbers of WPE's pointer events: 1 left, 2 right, 3 middle.
std::uint32_t WpeButton(int button) { return button == 1 ? 2 : button == 2 ? 3 : 1; }

// Follows the same mapping as WpeButton, so the two must change together: host button 1 gives
// event button 2 and the button2 bit. Any number other than 1 or 2 counts as the left button.
std::uint32_t ButtonModifier(int button) {
  return button == 1 ? wpe_input_pointer_modifier_button2
         : button == 2 ? wpe_input_pointer_modifier_button3
                       : wpe_input_pointer_modifier_button1;
}

// A std::string cannot be built from a null pointer, and WebKit hands out null for an address it
// does not have yet.
std::string Text(const char* text) { return text != nullptr ? text : ""; }

// Several flags can be set at once and the first match in this order is the one told: unknown
// authority together with expired gives only the authority text. Flags not tested here end in the
// general sentence.
std::string CertificateProblem(GTlsCertificateFlags errors) {
  if ((errors & G_TLS_CERTIFICATE_UNKNOWN_CA) != 0) return "the server's certificate is not signed by a trusted authority";
  if ((errors & G_TLS_CERTIFICATE_BAD_IDENTITY) != 0) return "the server's certificate is for another host";
  if ((errors & G_TLS_CERTIFICATE_EXPIRED) != 0) return "the server's certificate has expired";
  if ((errors & G_TLS_CERTIFICATE_NOT_ACTIVATED) != 0) return "the server's certificate is not valid yet";
  if ((errors & G_TLS_CERTIFICATE_REVOKED) != 0) return "the server's certificate was revoked";
  return "the server's certificate is not acceptable";
}

}  // namespace

std::unique_ptr<WpePage> WpePage::Create(WebKitWebContext* context, WebPageClient& client, int width, int height,
                                         std::string* error) {
  // The callbacks below keep this raw address; it stays the same when the unique_ptr is returned
  // to the caller.
  std::unique_ptr<WpePage> page(new WpePage(client));
  // Static because the view is given the table's address and outlives this call. Only the
  // shared-memory slot is filled, so frames come in through OnShmBuffer alone.
  static const wpe_view_backend_exportable_fdo_client exportClient = {nullptr, nullptr, &WpePage::OnShmBuffer, nullptr,
                                                                      nullptr};
  // Clamped before the cast: a width of -1 would otherwise turn into 4294967295, and 0 would give
  // an empty view.
  page->exportable_ = wpe_view_backend_exportable_fdo_create(&exportClient, page.get(), static_cast<std::uint32_t>(std::max(width, 1)),
                                                             static_cast<std::uint32_t>(std::max(height, 1)));
  if (page->exportable_ == nullptr) {
    if (error != nullptr) *error = "cannot make a WPE view";
    return nullptr;
  }
  wpe_view_backend* backend = wpe_view_backend_exportable_fdo_get_view_backend(page->exportable_);
  // The WebKit view owns the exportable view from here and frees it with itself.
  WebKitWebViewBackend* viewBackend = webkit_web_view_backend_new(
      backend, reinterpret_cast<GDestroyNotify>(wpe_view_backend_exportable_fdo_destroy), page->exportable_);
  WebKitSettings* settings = webkit_settings_new();
  // A page loaded from a file reads no other file and reaches no other origin.
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // Scripts cannot open windows by themselves; a window asked for by a user's click still reaches
  // OnDecidePolicy, which refuses it.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  page->view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "backend", viewBackend, "web-context", context,
                                             "settings", settings, nullptr));
  // The view holds its own reference to the settings, so the one from webkit_settings_new is given
  // back here.
  g_object_unref(settings);
  // Without these states WebKit takes the page for hidden and unfocused, and may hold back its
  // drawing and timers.
  wpe_view_backend_add_activity_state(backend, wpe_view_activity_state_visible | wpe_view_activity_state_focused |
                                                   wpe_view_activity_state_in_window);
  page->cancellable_ = g_cancellable_new();
  page->life_ = std::make_shared<Life>(Life{page.get()});
  g_signal_connect(page->view_, "load-changed", G_CALLBACK(&WpePage::OnLoadChanged), page.get());
  g_signal_connect(page->view_, "load-failed", G_CALLBACK(&WpePage::OnLoadFailed), page.get());
  g_signal_connect(page->view_, "load-failed-with-tls-errors", G_CALLBACK(&WpePage::OnTlsErrors), page.get());
  g_signal_connect(page->view_, "decide-policy", G_CALLBACK(&WpePage::OnDecidePolicy), page.get());
  g_signal_connect(page->view_, "web-process-terminated", G_CALLBACK(&WpePage::OnProcessTerminated), page.get());
  return page;
}

WpePage::~WpePage() {
  // Cleared before the cancel and the release of the view, so that a script call completing during
  // or after them finds no page and drops its result.
  life_->page = nullptr;
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  if (view_ != nullptr) {
    // The handlers carry this page as a raw pointer, so they go before the unref: the view may
    // live on through another reference or emit signals while it is torn down.
    g_signal_handlers_disconnect_by_data(view_, this);
    g_object_unref(view_);  // frees the exportable view too
  }
}

void WpePage::LoadUrl(const std::string& url) {
  // Set before the load begins, because OnLoadChanged reads it to choose between the HTTP status
  // and 0.
  htmlLoad_ = false;
  webkit_web_view_load_uri(view_, url.c_str());
}

void WpePage::LoadHtml(const std::string& html, const std::string& baseUrl) {
  htmlLoad_ = true;
  webkit_web_view_load_html(view_, html.c_str(), baseUrl.empty() ? nullptr : baseUrl.c_str());
}

void WpePage::Reload() { webkit_web_view_reload(view_); }
void WpePage::Stop() { webkit_web_view_stop_loading(view_); }
void WpePage::GoBack() { webkit_web_view_go_back(view_); }
void WpePage::GoForward() { webkit_web_view_go_forward(view_); }
bool WpePage::CanGoBack() const { return webkit_web_view_can_go_back(view_) != FALSE; }
bool WpePage::CanGoForward() const { return webkit_web_view_can_go_forward(view_) != FALSE; }

namespace {

// Heap record that travels through WebKit as the callback's data pointer. The life is held as void
// because WpePage::Life is private and cannot be named here; OnScriptFinished, a member, casts it
// back.
struct ScriptCall {
  std::weak_ptr<void> life;
  std::function<void(WebCallResult)> done;
};

}  // namespace

void WpePage::RunScript(const std::string& script, std::function<void(WebCallResult)> done) {
  // Ownership passes to OnScriptFinished, which frees the record. The weak pointer lets the page
  // go while the script is still running.
  auto* call = new ScriptCall{std::weak_ptr<void>(std::static_pointer_cast<void>(life_)), std::move(done)};
  webkit_web_view_run_javascript(view_, script.c_str(), cancellable_, &WpePage::OnScriptFinished, call);
}

void WpePage::OnScriptFinished(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes the record back, so that it is freed on every path, including the early return below.
  std::unique_ptr<ScriptCall> call(static_cast<ScriptCall*>(data));
  GError* error = nullptr;
  WebKitJavascriptResult* js = webkit_web_view_run_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  WebCallResult out;
  if (js != nullptr) {
    JSCValue* value = webkit_javascript_result_get_js_value(js);
    out.ok = true;
    // A script that yields undefined or null is still a success, with the value left as it was
    // initialised.
    if (!jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
      // Plain objects become JSON, since their string form would only be "[object Object]"; arrays
      // and simple values use JavaScript's own string form, so [1, 2] arrives as "1,2".
      gchar* text = jsc_value_is_object(value) && !jsc_value_is_array(value) ? jsc_value_to_json(value, 0)
                                                                             : jsc_value_to_string(value);
      out.value = Text(text);
      g_free(text);
    }
    webkit_javascript_result_unref(js);
  } else {
    out.error = error != nullptr ? Text(error->message) : "the script did not run";
  }
  // Has to be worked out before the error is freed on the next line.
  const bool cancelled = error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error != nullptr) g_error_free(error);
  auto life = std::static_pointer_cast<Life>(call->life.lock());
  // The caller's function is not run at all for a cancelled call or a page that is gone, so
  // callers must not count on being called back once they destroy the page.
  if (cancelled || life == nullptr || life->page == nullptr || !call->done) return;
  call->done(std::move(out));
}

void WpePage::Resize(int width, int height) {
  // The size goes to the back end, not the WebKit view, with the same lower bound of 1 as in
  // Create.
  wpe_view_backend_dispatch_set_size(wpe_view_backend_exportable_fdo_get_view_backend(exportable_),
                                     static_cast<std::uint32_t>(std::max(width, 1)),
                                     static_cast<std::uint32_t>(std::max(height, 1)));
}

void WpePage::SetBackgroundColor(float r, float g, float b, float a) {
  WebKitColor color{r, g, b, a};
  webkit_web_view_set_background_color(view_, &color);
}

void WpePage::SetUserAgent(const std::string& userAgent) {
  // An empty text becomes null, which makes WebKit use its default user agent. The settings object
  // was made for this view in Create, so other pages keep theirs.
  webkit_settings_set_user_agent(webkit_web_view_get_settings(view_), userAgent.empty() ? nullptr : userAgent.c_str());
}

// Milliseconds of the steady clock cut to 32 bits: the value wraps to 0 after about 49.7 days, so
// only differences between close events mean anything.
std::uint32_t WpePage::Now() const {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

void WpePage::Pointer(WebPointerKind kind, int x, int y, int button) {
  wpe_input_pointer_event event{};
  event.time = Now();
  event.x = x;
  event.y = y;
  if (kind == WebPointerKind::Move) {
    event.type = wpe_input_pointer_event_type_motion;
  } else {
    event.type = wpe_input_pointer_event_type_button;
    event.button = WpeButton(button);
    event.state = kind == WebPointerKind::Down ? 1 : 0;
    // The held buttons are updated before the event is filled in. Pressing button 0 sends a press
    // that already carries the button1 bit, moves keep carrying it, and the release goes out
    // without it.
    if (kind == WebPointerKind::Down) pointerModifiers_ |= ButtonModifier(button);
    else pointerModifiers_ &= ~ButtonModifier(button);
  }
  event.modifiers = pointerModifiers_;
  wpe_view_backend_dispatch_pointer_event(wpe_view_backend_exportable_fdo_get_view_backend(exportable_), &event);
}

void WpePage::Key(std::uint32_t keysym, bool pressed) {
  // The fields not set below, among them the hardware key code and the modifiers, stay zero.
  wpe_input_keyboard_event event{};
  event.time = Now();
  event.key_code = keysym;
  event.pressed = pressed;
  wpe_view_backend_dispatch_keyboard_event(wpe_view_backend_exportable_fdo_get_view_backend(exportable_), &event);
}

void WpePage::TerminateProcess() { webkit_web_view_terminate_web_process(view_); }

void WpePage::OnShmBuffer(void* data, wpe_fdo_shm_exported_buffer* buffer) {
  auto* page = static_cast<WpePage*>(data);
  wl_shm_buffer* shm = wpe_fdo_shm_exported_buffer_get_shm_buffer(buffer);
  if (shm != nullptr) {
    // The pixels may be read only between begin and end access, and the buffer goes back to the
    // back end right after, so the client must copy what it wants to keep before OnFrame returns.
    wl_shm_buffer_begin_access(shm);
    const auto* pixels = static_cast<const std::uint8_t*>(wl_shm_buffer_get_data(shm));
    // The last argument is true for XRGB8888, whose fourth byte carries no alpha.
    page->client_.OnFrame(pixels, wl_shm_buffer_get_width(shm), wl_shm_buffer_get_height(shm),
                          wl_shm_buffer_get_stride(shm), wl_shm_buffer_get_format(shm) == WL_SHM_FORMAT_XRGB8888);
    wl_shm_buffer_end_access(shm);
  }
  // Done even when there was no shared-memory buffer: a buffer not released is lost to the
  // renderer, and without the frame-complete signal it would wait and draw no further frame.
  wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer(page->exportable_, buffer);
  wpe_view_backend_exportable_fdo_dispatch_frame_complete(page->exportable_);
}

void WpePage::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* page = static_cast<WpePage*>(data);
  if (event == WEBKIT_LOAD_STARTED) {
    page->loadFailed_ = false;
    // A new start clears the failure of the load before it, so each load is judged by itself.
    page->client_.OnLoadStarted(Text(webkit_web_view_get_uri(view)));
  } else if (event == WEBKIT_LOAD_FINISHED && !page->loadFailed_) {
    // Stays 0 for an HTML text and when there is no main resource or no response yet.
    int status = 0;
    if (!page->htmlLoad_) {
      WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
      WebKitURIResponse* response = resource != nullptr ? webkit_web_resource_get_response(resource) : nullptr;
      if (response != nullptr) status = static_cast<int>(webkit_uri_response_get_status_code(response));
    }
    page->client_.OnLoadFinished(status, Text(webkit_web_view_get_uri(view)));
  }
}

gboolean WpePage::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  auto* page = static_cast<WpePage*>(data);
  // A navigation the view itself cancelled (a message, a refused address) is no failure of the page.
  const bool cancelled = error != nullptr && (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                                              g_error_matches(error, WEBKIT_POLICY_ERROR,
                                                              WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE));
  if (page->loadFailed_) return TRUE;
  // Set for a cancelled load too, which thereby ends without either a failure or a finished
  // report.
  page->loadFailed_ = true;
  if (cancelled) return TRUE;
  page->client_.OnLoadFailed(error != nullptr ? error->code : -1,
                             (error != nullptr ? Text(error->message) : std::string("the page did not load")) + " (" +
                                 Text(uri) + ")");
  // TRUE marks the failure as handled, so WebKit shows no error page of its own.
  return TRUE;
}

gboolean WpePage::OnTlsErrors(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags errors, gpointer data) {
  auto* page = static_cast<WpePage*>(data);
  if (page->loadFailed_) return TRUE;
  page->loadFailed_ = true;
  // The code passed on is the raw set of flags, so unknown authority (1) with expired (8) arrives
  // as 9, while the text names only the first.
  page->client_.OnLoadFailed(static_cast<int>(errors), "TLS error: " + CertificateProblem(errors) + " (" + Text(uri) + ")");
  return TRUE;  // handled: the load stays failed, nothing is bypassed
}

gboolean WpePage::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
  // Response decisions are left to WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* page = static_cast<WpePage*>(data);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const std::string url = Text(webkit_uri_request_get_uri(request));
  // The test for a new window comes first and skips the call on its right, so AllowNavigation runs
  // exactly once for either type. For a new window its answer is ignored; the call only lets the
  // client see the address.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || !page->client_.AllowNavigation(url)) {
    // A page's new window opens nothing; its address still goes through the view's rules.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) page->client_.AllowNavigation(url);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // FALSE leaves an allowed navigation to WebKit's default, which is to go on with it.
  return FALSE;
}

void WpePage::OnProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* page = static_cast<WpePage*>(data);
  // Reasons other than a crash or the memory limit share the last text; TerminateProcess ends up
  // there.
  page->client_.OnProcessEnded(reason == WEBKIT_WEB_PROCESS_CRASHED                    ? "crashed"
                               : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                                                     : "was ended by the host");
}

}  // namespace nuvo
