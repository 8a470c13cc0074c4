#pragma once
// Script registrations of the web view: WebView (its operations), the records WebMessage and
// WebCallResult, and (through Screen's) DisplayOrientation. Call once at start; again does nothing.

namespace nuvo {

void RegisterWebViewLua();

}  // namespace nuvo
