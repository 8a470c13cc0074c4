/*
 * Prepares the Java side before the VM exists and finishes the setup in a hook once it does. The
 * kit answers sit in mutex-guarded shared state, which the hook reads only when it runs, so an
 * Install repeated before then still takes effect.
 */
#include "platform/platform_bridge.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "engine/bridge/java_error.h"
#include "engine/bridge/java_strings.h"
#include "engine/bridge/java_vm.h"
#include "engine/bridge/native_message_channel.h"
#include "engine/core/application.h"
#include "engine/core/log.h"

namespace {

struct BridgeState {
  std::mutex mutex;
  std::map<std::string, std::string> answers;
  bool hooked = false;
};

BridgeState& State() {
  static BridgeState state;
  return state;
}

// Hands the answers to DesktopKits when the class is there (a desktop); on a phone it is not.
void ConfigureDesktopKits(JNIEnv& env) {
  std::map<std::string, std::string> answers;
  {
    // Copies the answers so that the lock is not held during the calls into Java.
    std::lock_guard lock(State().mutex);
    answers = State().answers;
  }
  const std::string name(PlatformBridge::kDesktopKits);
  jclass kits = env.FindClass(name.c_str());
  if (kits == nullptr) {
    // A failed FindClass leaves a Java exception pending, which must be cleared before further JNI
    // calls.
    nuvo::JavaError::TakePending(env);
    return;
  }
  jmethodID reset = env.GetStaticMethodID(kits, "reset", "()V");
  jmethodID set = env.GetStaticMethodID(kits, "set", "(Ljava/lang/String;Ljava/lang/String;)V");
  if (reset == nullptr || set == nullptr) {
    nuvo::JavaError::TakePending(env);
    env.DeleteLocalRef(kits);
    nuvo::Log::Warning("The desktop kits of the bridge's jar cannot be configured: its DesktopKits is not this host's");
    return;
  }
  env.CallStaticVoidMethod(kits, reset);
  for (const auto& [key, value] : answers) {
    jstring k = nuvo::JavaStrings::ToJava(env, key);
    jstring v = nuvo::JavaStrings::ToJava(env, value);
    env.CallStaticVoidMethod(kits, set, k, v);
    // Freed on each pass, otherwise the local references would pile up with the number of answers.
    env.DeleteLocalRef(k);
    env.DeleteLocalRef(v);
  }
  nuvo::JavaError::TakePending(env);
  env.DeleteLocalRef(kits);
}

}  // namespace

void PlatformBridge::Install(const PlatformSettings& settings, const std::string& applicationFolder) {
  std::string classPath = settings.javaClassPath;
  if (classPath.empty()) classPath = (std::filesystem::path(applicationFolder) / "holdfasts-bridge.jar").string();
  // A JVM takes its class path at creation, so a later change would have no effect.
  if (!nuvo::JavaVm::IsCreated()) nuvo::JavaVm::SetClassPath(classPath);

  BridgeState& s = State();
  bool firstInstall = false;
  {
    // The lock must end with this block: ConfigureDesktopKits takes the same non-recursive mutex
    // and would deadlock.
    std::lock_guard lock(s.mutex);
    s.answers = settings.kitAnswers;
    firstInstall = !s.hooked;
    s.hooked = true;
  }
  if (firstInstall) {
    nuvo::JavaVm::AddCreatedHook([](JNIEnv& env) {
      nuvo::NativeMessageChannel::RegisterOn(env, kHostMessages);
      ConfigureDesktopKits(env);
    });
  } else if (nuvo::JavaVm::IsCreated()) {
    ConfigureDesktopKits(nuvo::JavaVm::Env());
  }
}
