#include "engine/bridge/native_message_channel.h"

#include <string>

#include "engine/bridge/java_error.h"
#include "engine/bridge/java_strings.h"
#include "engine/core/native_messages.h"

namespace nuvo {
namespace {

// Runs on the sending Java thread: only the thread-safe queue is touched here. No C++ exception
// may cross into the JVM; a message that cannot be queued (out of memory) is lost.
void JNICALL Send(JNIEnv* env, jclass, jstring objectName, jstring method, jstring text) {
  try {
    NativeMessages::SendMessage(JavaStrings::FromJava(*env, objectName), JavaStrings::FromJava(*env, method),
                                JavaStrings::FromJava(*env, text));
  } catch (...) {
  }
}

}  // namespace

void NativeMessageChannel::RegisterOn(JNIEnv& env, std::string_view className) {
  const std::string name(className);
  jclass type = env.FindClass(name.c_str());
  if (type == nullptr) {
    const auto pending = JavaError::TakePending(env);
    throw JavaError("the native message class " + name + " cannot be found (" + pending.value_or("not on the class path") + ")");
  }
  const JNINativeMethod methods[] = {
      {const_cast<char*>("send"), const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
       reinterpret_cast<void*>(&Send)},
  };
  const jint status = env.RegisterNatives(type, methods, 1);
  env.DeleteLocalRef(type);
  if (status != JNI_OK) {
    const auto pending = JavaError::TakePending(env);
    throw JavaError("the native method send of " + name + " cannot be registered (" + pending.value_or("no such declaration") + ")");
  }
}

}  // namespace nuvo
