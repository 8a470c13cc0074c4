#pragma once
// A failed call into Java: a class or method that cannot be found, an exception the Java code threw,
// or a JVM that cannot be started. The text names the Java class and method and says what happened.

#include <jni.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace nuvo {

class JavaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;

  // The text of the exception pending on `env` ("java.lang.IllegalStateException: no kit"), which
  // is cleared, or nothing when none is pending. The JVM is never left in an exception state.
  static std::optional<std::string> TakePending(JNIEnv& env);
};

}  // namespace nuvo
