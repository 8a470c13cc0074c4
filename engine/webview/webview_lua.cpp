// Script registrations of the web view's types. A message's arguments reach scripts as a table
// made for each read (`message.args.x`), so a script changing it changes no record of the host.

#include "engine/webview/webview_lua.h"

#include "engine/lua/lua_class.h"
#include "engine/webview/web_view.h"

namespace nuvo {
namespace {

// A message's arguments on their way to a script.
struct ArgsTable {
  std::map<std::string, std::string> args;
};

}  // namespace

template <>
struct LuaTraits<ArgsTable> {
  static std::string Name() { return "table of texts"; }
  static int Push(lua_State* L, const ArgsTable& value) {
    lua_createtable(L, 0, static_cast<int>(value.args.size()));  // [-1] the table
    for (const auto& [key, text] : value.args) {
      lua_pushlstring(L, text.data(), text.size());  // [-1] the value, [-2] the table
      lua_setfield(L, -2, key.c_str());
    }
    return 1;
  }
};

void RegisterWebViewLua() {
  LuaClass<WebCallResult>("WebCallResult")
      .ReadOnlyField("ok", &WebCallResult::ok)
      .ReadOnlyField("value", &WebCallResult::value)
      .ReadOnlyField("error", &WebCallResult::error);

  LuaClass<WebMessage>("WebMessage")
      .ReadOnlyField("text", &WebMessage::text)
      .ReadOnlyField("scheme", &WebMessage::scheme)
      .ReadOnlyField("path", &WebMessage::path)
      .Property("args", [](const WebMessage& m) { return ArgsTable{m.args}; });

  LuaClass<WebView>("WebView")
      .Base<Behaviour>()
      .Method("LoadUrl", &WebView::LoadUrl)
      .Method("LoadHtml", &WebView::LoadHtml)
      .Method("LoadHtml", [](WebView& v, const std::string& html) { v.LoadHtml(html, {}); })
      .Method("Reload", &WebView::Reload)
      .Method("Stop", &WebView::Stop)
      .Method("GoBack", &WebView::GoBack)
      .Method("GoForward", &WebView::GoForward)
      .Method("CanGoBack", &WebView::CanGoBack)
      .Method("CanGoForward", &WebView::CanGoForward)
      .Method("RunScript", &WebView::RunScript)
      .Method("RunScript", [](WebView& v, const std::string& script) { v.RunScript(script, {}); })
      .Method("Show", &WebView::Show)
      .Method("Hide", &WebView::Hide)
      .Method("IsShown", &WebView::IsShown)
      .Method("SetRect", &WebView::SetRect)
      .Method("SetBackgroundColor", &WebView::SetBackgroundColor)
      .Method("SetUserAgent", &WebView::SetUserAgent)
      .Method("AddMessageScheme", &WebView::AddMessageScheme);
}

}  // namespace nuvo
