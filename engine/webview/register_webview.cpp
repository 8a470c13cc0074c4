/*
 * Builds the webview module's record, whose script-type step registers the web view for Lua.
 */
#include "engine/webview/register_webview.h"

#include "engine/webview/webview_lua.h"

namespace nuvo {

Module WebViewModule() {
  Module module{"webview", ModuleLevel::Scene, {}, {}};
  module.scriptTypes = [] {
    RegisterWebViewLua();
  };
  return module;
}

}  // namespace nuvo
