/*
 * Calls a static Java method by name through JNI and reports failed lookups and Java exceptions as
 * a JavaError that starts with the call's readable signature. CallStatic opens a frame for local
 * references, finds the class and method, constructs an instance, converts the arguments and then
 * calls. JNI permits few calls while an exception is pending, so each failure is taken from the VM
 * before anything else is done.
 */
#include "engine/bridge/java_bridge.h"

#include <vector>

#include "engine/bridge/java_error.h"
#include "engine/bridge/java_strings.h"
#include "engine/bridge/java_vm.h"

namespace nuvo {
namespace {

// Every local reference a call makes is released when it ends: the main thread is a native thread
// attached for good, whose local references would otherwise pile up.
class LocalFrame {
 public:
  explicit LocalFrame(JNIEnv& env, jint capacity) : env_(env) {
    if (env_.PushLocalFrame(capacity) != 0) {
      JavaError::TakePending(env_);
      // Throwing from the constructor means the destructor does not run, so a frame that was never
      // pushed is not popped.
      throw JavaError("the Java VM has no room for a call");
    }
  }
  // Ends every reference made inside the frame, so results must be copied into C++ values before
  // this runs.
  ~LocalFrame() { env_.PopLocalFrame(nullptr); }
  LocalFrame(const LocalFrame&) = delete;
  LocalFrame& operator=(const LocalFrame&) = delete;

 private:
  JNIEnv& env_;
};

std::string Dotted(std::string_view className) {
  std::string out(className);
  for (char& c : out)
    if (c == '/') c = '.';
  return out;
}

}  // namespace

std::optional<std::string> JavaBridge::CallStatic(std::string_view className, std::string_view method, std::span<const JavaArg> args,
                                   JavaReturn result) {
  const std::string where = Dotted(className) + "." + std::string(method) + JavaParameterList(args);
  auto fail = [&](const std::string& what) -> JavaError { return JavaError(where + ": " + what); };

  JNIEnv& env = JavaVm::Env();
  // One reference per argument at most, plus eight for the class, the instance, the result and the
  // like.
  LocalFrame frame(env, static_cast<jint>(8 + args.size()));
  // A string_view need not end in a null character, which JNI's C strings require.
  const std::string name(className);
  jclass type = env.FindClass(name.c_str());
  if (type == nullptr) {
    const auto pending = JavaError::TakePending(env);
    throw fail("the Java class " + Dotted(className) + " cannot be found (" + pending.value_or("not on the class path") +
               "; class path: " + JavaVm::ClassPath() + ")");
  }
  const std::string descriptor = JniDescriptor(args, result);
  const std::string methodName(method);
  jmethodID target = env.GetStaticMethodID(type, methodName.c_str(), descriptor.c_str());
  if (target == nullptr) {
    JavaError::TakePending(env);
    throw fail("no public static method " + methodName + descriptor + " in " + Dotted(className));
  }
  jmethodID constructor = env.GetMethodID(type, "<init>", "()V");
  if (constructor == nullptr) {
    JavaError::TakePending(env);
    throw fail("the class has no public no-argument constructor");
  }
  // The static call below does not receive this instance; creating it runs the class's constructor
  // first.
  jobject instance = env.NewObject(type, constructor);
  if (const auto pending = JavaError::TakePending(env)) throw fail("the constructor threw " + *pending);
  if (instance == nullptr) throw fail("the constructor made no instance");

  // jvalue is a union, so the member filled must match the descriptor's letter at the same
  // position: l for a String, i for I, d for D.
  std::vector<jvalue> values(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (const auto* text = std::get_if<std::string>(&args[i])) {
      values[i].l = JavaStrings::ToJava(env, *text);
    } else if (const auto* whole = std::get_if<std::int32_t>(&args[i])) {
      values[i].i = *whole;
    } else {
      values[i].d = std::get<double>(args[i]);
    }
  }
  std::optional<std::string> answer;
  if (result == JavaReturn::String) {
    auto text = static_cast<jstring>(env.CallStaticObjectMethodA(type, target, values.data()));
    if (const auto pending = JavaError::TakePending(env)) throw fail("threw " + *pending);
    // A null from Java leaves the answer empty, just as a void method does.
    if (text != nullptr) answer = JavaStrings::FromJava(env, text);
  } else {
    env.CallStaticVoidMethodA(type, target, values.data());
    if (const auto pending = JavaError::TakePending(env)) throw fail("threw " + *pending);
  }
  return answer;
}

}  // namespace nuvo
