#pragma once
// The renderer's overlay layer that draws every shown web view's page at its rectangle, over the
// canvases (added once, after them), alpha kept; the last shown view on top.

namespace nuvo {

class WebViewOverlay {
 public:
  // Adds the layer once; later calls do nothing.
  static void Install();
};

}  // namespace nuvo
