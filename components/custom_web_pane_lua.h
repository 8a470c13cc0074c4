#pragma once
// Script registration of CustomWebPane (and, through it, of WebView and its records). Once per
// process; add it with ScriptApi::AddRegistrar(&RegisterCustomWebPaneLua).

void RegisterCustomWebPaneLua();
