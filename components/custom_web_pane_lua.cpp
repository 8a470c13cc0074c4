// Script registration of CustomWebPane: the web view's operations (from WebView's registration),
// the fourteen listener operations, GetValueByKey and GenUUID.

#include "components/components_lua.h"
#include "components/custom_web_pane.h"
#include "engine/lua/lua_class.h"

// Builds the script class on top of WebView's registration. The listener operations are bound
// directly as member functions and work on the pane they are called on. GetValueByKey and GenUUID
// need no pane, yet each is registered twice, as an instance method and as a static one, so both
// forms are offered to scripts. The quoted names are what scripts see, so renaming a C++ method
// does not rename the script's.
void RegisterCustomWebPaneLua() {
  nuvo::LuaClass<CustomWebPane>("CustomWebPane")
      .Base<nuvo::WebView>()
      .Method("AddPageStartedListener", &CustomWebPane::AddPageStartedListener)
      .Method("RemoveAllStartedListener", &CustomWebPane::RemoveAllStartedListener)
      .Method("AddPageFinishedListener", &CustomWebPane::AddPageFinishedListener)
      .Method("RemoveAllPageFinishedListener", &CustomWebPane::RemoveAllPageFinishedListener)
      .Method("AddPageErrReceivedListener", &CustomWebPane::AddPageErrReceivedListener)
      .Method("RemoveAllPageErrReceivedListener", &CustomWebPane::RemoveAllPageErrReceivedListener)
      .Method("AddMessageReceivedListener", &CustomWebPane::AddMessageReceivedListener)
      .Method("RemoveAllMessageReceivedListener", &CustomWebPane::RemoveAllMessageReceivedListener)
      .Method("AddShouldCloseListener", &CustomWebPane::AddShouldCloseListener)
      .Method("RemoveAllShouldCloseListener", &CustomWebPane::RemoveAllShouldCloseListener)
      .Method("AddKeyCodeReceivedListener", &CustomWebPane::AddKeyCodeReceivedListener)
      .Method("RemoveAllKeyCodeReceivedListener", &CustomWebPane::RemoveAllKeyCodeReceivedListener)
      .Method("AddOrientationChangedListener", &CustomWebPane::AddOrientationChangedListener)
      .Method("RemoveAllOrientationChangedListener", &CustomWebPane::RemoveAllOrientationChangedListener)
      .Method("GetValueByKey", [](const CustomWebPane&, const nuvo::WebMessage& message, const std::string& key) {
        // The pane parameter only gives the lambda the shape of an instance method and is not
        // used; a missing key throws here just as in the static form.
        return CustomWebPane::GetValueByKey(message, key);
      })
      .StaticMethod("GetValueByKey", &CustomWebPane::GetValueByKey)
      .Method("GenUUID", [](const CustomWebPane&) { return CustomWebPane::GenUUID(); })
      .StaticMethod("GenUUID", &CustomWebPane::GenUUID);
}
