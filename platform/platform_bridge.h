#pragma once
// The hub's way to the Java classes of the application package: SDKTool (the platform kits) and
// UmengAPI (analytics), called by name with the argument types the conventions give (texts as
// String, whole numbers as int, amounts as double), and the native-message channel back.

#include <optional>
#include <string>
#include <string_view>

#include "engine/bridge/java_bridge.h"
#include "platform/platform_settings.h"

class PlatformBridge {
 public:
  // The application package, which is the Java package of both bridge classes.
  static constexpr const char* kPackage = "com.zavurud.veva.pomra";
  static constexpr std::string_view kSDKTool = "com/zavurud/veva/pomra/SDKTool";
  static constexpr std::string_view kUmengAPI = "com/zavurud/veva/pomra/UmengAPI";
  // The class whose native `send` carries the native messages.
  static constexpr std::string_view kHostMessages = "com/zavurud/veva/pomra/HostMessages";
  // The desktop's stand-in kits (absent on a phone).
  static constexpr std::string_view kDesktopKits = "com/zavurud/veva/pomra/DesktopKits";

  template <class... A>
  static void SDKTool(std::string_view method, const A&... args) {
    nuvo::JavaBridge::Call(kSDKTool, method, args...);
  }
  // A query's String answer; no text when Java answered null.
  static std::optional<std::string> SDKToolText(std::string_view method) { return nuvo::JavaBridge::CallText(kSDKTool, method); }
  template <class... A>
  static void UmengAPI(std::string_view method, const A&... args) {
    nuvo::JavaBridge::Call(kUmengAPI, method, args...);
  }

  // Prepares the bridge without starting the VM: the class path (the settings' `javaClassPath`, or
  // holdfasts-bridge.jar in `applicationFolder`, the executable's), and what runs once the VM
  // exists: the channel's native method, and the desktop kits' answers. Calling it again replaces
  // the answers (applied at once when the VM already runs).
  static void Install(const PlatformSettings& settings, const std::string& applicationFolder);
};
