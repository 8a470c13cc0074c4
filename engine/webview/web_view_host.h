#pragma once
// The web views' part in the frame loop: the live views, the engine's iteration at the network step
// (then each view's queued events), the screen's orientation watched for changes, and the overlay
// layer and input filter installed with the first view.

#include <vector>

namespace nuvo {

class WebView;

class WebViewHost {
 public:
  static void Add(WebView* view);
  static void Remove(WebView* view);
  // The live views, in the order made.
  static std::vector<WebView*> Views();
  // The shown, active and enabled views, bottom first (the last shown on top).
  static std::vector<WebView*> ShownViews();
  // One network step's work (the frame loop calls it; tests may too).
  static void Step();
};

}  // namespace nuvo
