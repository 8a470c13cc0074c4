/*
 * Keeps the list of live views and does their work once a frame. Step lets the engine iterate
 * first, so that events queued by the pages go out to listeners in the same step. The first view
 * added also installs the step, the overlay and the input, which stay installed when the list
 * empties.
 */
#include "engine/webview/web_view_host.h"

#include <algorithm>

#include "engine/core/frame_hooks.h"
#include "engine/core/ref.h"
#include "engine/render/screen.h"
#include "engine/webview/web_engine.h"
#include "engine/webview/web_view.h"
#include "engine/webview/web_view_input.h"
#include "engine/webview/web_view_overlay.h"

namespace nuvo {
namespace {

struct HostState {
  std::vector<WebView*> views;
  DisplayOrientation orientation = DisplayOrientation::Landscape;
  bool installed = false;
};

HostState& State() {
  static HostState state;
  return state;
}

}  // namespace

void WebViewHost::Add(WebView* view) {
  HostState& s = State();
  if (std::find(s.views.begin(), s.views.end(), view) != s.views.end()) return;
  // Taken afresh whenever the list was empty, so a turn made while no view lived is not reported
  // as a change.
  if (s.views.empty()) s.orientation = Screen::Orientation();
  s.views.push_back(view);
  if (s.installed) return;
  s.installed = true;
  FrameHooks::Add(FramePhase::Network, [] { Step(); });
  WebViewOverlay::Install();
  WebViewInput::Install();
}

void WebViewHost::Remove(WebView* view) { std::erase(State().views, view); }

std::vector<WebView*> WebViewHost::Views() { return State().views; }

std::vector<WebView*> WebViewHost::ShownViews() {
  std::vector<WebView*> shown;
  for (WebView* view : State().views)
    if (view->IsShown() && view->IsActiveAndEnabled()) shown.push_back(view);
  // Ascending show order puts the top view last, where drawing ends and input looks first.
  std::stable_sort(shown.begin(), shown.end(), [](const WebView* a, const WebView* b) { return a->ShownOrder() < b->ShownOrder(); });
  return shown;
}

void WebViewHost::Step() {
  HostState& s = State();
  if (s.views.empty()) return;
  if (WebEngine::IsLoaded()) WebEngine::Get(nullptr)->Pump(WebEngine::kPumpBudget);
  const DisplayOrientation now = Screen::Orientation();
  const bool turned = now != s.orientation;
  s.orientation = now;
  // Listeners may make or destroy views: each is looked at through a handle.
  std::vector<Ref<WebView>> views(s.views.begin(), s.views.end());
  // The list is a copy: a view made by a listener here waits until the next step.
  for (const Ref<WebView>& ref : views) {
    if (WebView* view = ref.Get(); view != nullptr && turned) view->RaiseOrientationChanged(now);
    if (WebView* view = ref.Get()) view->RaisePending();
  }
}

}  // namespace nuvo
