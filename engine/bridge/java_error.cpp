/*
 * Turns the Java exception pending on a JNI environment into plain text and clears it, so that the
 * caller can go on making JNI calls and raise a C++ error.
 */
#include "engine/bridge/java_error.h"

#include "engine/bridge/java_strings.h"

namespace nuvo {

std::optional<std::string> JavaError::TakePending(JNIEnv& env) {
  jthrowable thrown = env.ExceptionOccurred();
  if (thrown == nullptr) return std::nullopt;
  // Must come before the lookups below: JNI permits only a few calls while an exception is
  // pending, and FindClass is not one of them.
  env.ExceptionClear();
  std::string text = "a Java exception";
  // Throwable.toString(): the exception's class and its message.
  if (jclass throwable = env.FindClass("java/lang/Throwable"); throwable != nullptr) {
    if (jmethodID toString = env.GetMethodID(throwable, "toString", "()Ljava/lang/String;"); toString != nullptr) {
      auto described = static_cast<jstring>(env.CallObjectMethod(thrown, toString));
      if (env.ExceptionCheck()) {
        env.ExceptionClear();
      } else if (described != nullptr) {
        text = JavaStrings::FromJava(env, described);
        env.DeleteLocalRef(described);
      }
    }
    env.DeleteLocalRef(throwable);
  }
  // A failed FindClass or GetMethodID raises an exception of its own; the generic text is then
  // returned.
  if (env.ExceptionCheck()) env.ExceptionClear();
  env.DeleteLocalRef(thrown);
  return text;
}

}  // namespace nuvo
