#pragma once
// The web views' input: a filter in the input step, before the event system, that gives pointer
// actions inside a shown view's rectangle to its page (a press keeps the pointer on that page until
// its release) and the rest to the game; and the keys: the back key raises should close on the top
// shown view, other keys go to its page and raise key code received.

namespace nuvo {

class WebViewInput {
 public:
  // Joins the input step once; later calls do nothing.
  static void Install();
};

}  // namespace nuvo
