#pragma once
// Calls of public static Java methods by name, with String / int / double arguments, following the
// bridge's convention: an instance of the class is made with its no-argument constructor first and
// the static call made through it; nothing is kept between calls.
//
//   nuvo::JavaBridge::Call("com/example/Kit", "pay", 12.5, 125.0, 3);        // pay(double, double, int)
//   std::optional<std::string> channel = nuvo::JavaBridge::CallText("com/example/Kit", "GetAppChannel");
//
// A class or method that cannot be found, or an exception the Java code throws, is a JavaError
// naming the class, the method and what happened; the Java exception is cleared. A String result
// that is null comes back as no text (std::nullopt), apart from an empty one.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/bridge/java_arg.h"

namespace nuvo {

class JavaBridge {
 public:
  // `className` in JNI form: "com/zavurud/veva/pomra/SDKTool".
  static std::optional<std::string> CallStatic(std::string_view className, std::string_view method, std::span<const JavaArg> args,
                                JavaReturn result);

  template <class... A>
  static void Call(std::string_view className, std::string_view method, const A&... args) {
    const std::array<JavaArg, sizeof...(A)> list{JavaArg(args)...};
    CallStatic(className, method, list, JavaReturn::Void);
  }
  template <class... A>
  static std::optional<std::string> CallText(std::string_view className, std::string_view method, const A&... args) {
    const std::array<JavaArg, sizeof...(A)> list{JavaArg(args)...};
    return CallStatic(className, method, list, JavaReturn::String);
  }
};

}  // namespace nuvo
