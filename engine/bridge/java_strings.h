#pragma once
// Texts across the JNI boundary. JNI's own string functions speak "modified UTF-8", which writes a
// character outside the Basic Multilingual Plane (an emoji) as two three-byte surrogates and the
// zero character as two bytes: not UTF-8. Texts therefore cross as UTF-16, converted here.

#include <jni.h>

#include <string>
#include <string_view>

namespace nuvo {

class JavaStrings {
 public:
  // UTF-8 to UTF-16; each byte that starts no valid sequence becomes U+FFFD.
  static std::u16string Utf8ToUtf16(std::string_view text);
  // UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
  static std::string Utf16ToUtf8(std::u16string_view text);

  // A new local reference to a Java String holding `text`. Throws JavaError when the JVM refuses.
  static jstring ToJava(JNIEnv& env, std::string_view text);
  // The text of a Java String; a null reference gives an empty text.
  static std::string FromJava(JNIEnv& env, jstring text);
};

}  // namespace nuvo
