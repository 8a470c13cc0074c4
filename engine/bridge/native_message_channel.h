#pragma once
// The way back from Java: a native method the host registers on a Java class,
//   static native void send(String objectName, String method, String text);
// which the native layer calls from any of its threads. Each call becomes a native message
// (engine/core/native_messages.h), delivered on the main thread at the start of the next frame.

#include <jni.h>

#include <string_view>

namespace nuvo {

class NativeMessageChannel {
 public:
  // Registers `send` on the class (JNI form, "com/zavurud/veva/pomra/HostMessages"). Throws
  // JavaError when the class or its native declaration cannot be found.
  static void RegisterOn(JNIEnv& env, std::string_view className);
};

}  // namespace nuvo
