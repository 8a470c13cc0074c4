#pragma once
// Script registrations of the web view: WebView (its operations), the records WebMessage and
// WebCallResult. Run by the web view module (register_webview.h), after the UI's and the render
// module's types its members take (Color, and Screen's DisplayOrientation).

namespace nuvo {

void RegisterWebViewLua();

}  // namespace nuvo
