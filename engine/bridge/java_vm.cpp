/*
 * Holds the one Java VM of the process and hands each calling thread its JNI environment. Env() is
 * the centre: it returns the environment of an attached thread, attaches a new one, or starts an
 * embedded VM when there is none yet. Settings and hooks gather in a shared state under one mutex;
 * the class path and library path matter only until the VM exists. Hooks are copied under the lock
 * and run after it is released.
 */
#include "engine/bridge/java_vm.h"

#include <memory>
#include <mutex>
#include <utility>

#include "engine/bridge/java_error.h"
#include "engine/core/on_demand_library.h"

namespace nuvo {
namespace {

using CreateJavaVmFunction = jint(JavaVM**, void**, void*);

// The mutex guards the other fields; the functions below take it before they touch them.
struct VmState {
  std::mutex mutex;
  std::string classPath;
  std::string libraryPath = HOLDFASTS_JVM_LIBRARY;
  std::vector<JavaVm::CreatedHook> hooks;
  std::unique_ptr<OnDemandLibrary> library;  // opened by the first call, from libraryPath
  JavaVM* vm = nullptr;
};

VmState& State() {
  static VmState state;
  return state;
}

// Start-up options that keep an embedded VM small and quick to start: the class-data archive,
// the first compiler tier only, the serial collector, and no signal handlers beyond those the VM
// cannot do without (the host owns SIGINT, SIGTERM and SIGQUIT).
JavaVM* CreateEmbeddedVm(VmState& s, JNIEnv*& env) {
  // A call after a failed load tries again, with the library path set by then.
  if (!s.library || !s.library->IsLoaded())
    s.library = std::make_unique<OnDemandLibrary>(
        "the Java VM library", std::vector<std::string>{s.libraryPath}, "install default-jdk-headless");
  std::string error;
  CreateJavaVmFunction* create = nullptr;
  if (!s.library->Load(&error) || !s.library->Bind(create, "JNI_CreateJavaVM", &error)) throw JavaError(error);

  // The options hold bare pointers into these strings, so the list must be complete before the
  // pointers are taken and must outlive the create call.
  std::vector<std::string> texts = {"-Djava.class.path=" + s.classPath, "-Xshare:auto", "-XX:TieredStopAtLevel=1",
                                    "-XX:+UseSerialGC", "-Xrs", "-Djava.awt.headless=true"};
  std::vector<JavaVMOption> options;
  for (std::string& text : texts) options.push_back(JavaVMOption{text.data(), nullptr});
  JavaVMInitArgs args{};
  args.version = JNI_VERSION_10;
  args.nOptions = static_cast<jint>(options.size());
  args.options = options.data();
  // Lets a VM that does not know one of the -X options start all the same.
  args.ignoreUnrecognized = JNI_TRUE;
  JavaVM* vm = nullptr;
  void* envPointer = nullptr;
  // Throwing here leaves s.vm null, so a later Env() attempts the start again.
  if (const jint status = create(&vm, &envPointer, &args); status != JNI_OK)
    throw JavaError("the Java VM could not be started (JNI status " + std::to_string(status) + ")");
  env = static_cast<JNIEnv*>(envPointer);
  return vm;
}

// Call it without holding the mutex: a hook may itself call Env() or ClassPath(), which lock it,
// and std::mutex is not recursive.
void RunHooks(std::vector<JavaVm::CreatedHook> hooks, JNIEnv& env) {
  for (const auto& hook : hooks) hook(env);
}

}  // namespace

void JavaVm::SetClassPath(std::string classPath) {
  VmState& s = State();
  std::lock_guard lock(s.mutex);
  s.classPath = std::move(classPath);
}

std::string JavaVm::ClassPath() {
  VmState& s = State();
  std::lock_guard lock(s.mutex);
  return s.classPath;
}

void JavaVm::SetLibraryPath(std::string path) {
  VmState& s = State();
  std::lock_guard lock(s.mutex);
  s.libraryPath = std::move(path);
}

void JavaVm::AddCreatedHook(CreatedHook hook) {
  VmState& s = State();
  {
    std::lock_guard lock(s.mutex);
    // Tested under the same lock that sets vm and copies the hooks, so a hook is either in that
    // copy or run directly below, never both.
    if (s.vm == nullptr) {
      s.hooks.push_back(std::move(hook));
      return;
    }
  }
  hook(Env());
}

void JavaVm::Adopt(JavaVM* vm) {
  VmState& s = State();
  std::vector<CreatedHook> hooks;
  {
    std::lock_guard lock(s.mutex);
    // The first VM stays: a second one, or a null pointer, is ignored and no hooks run.
    if (s.vm != nullptr || vm == nullptr) return;
    s.vm = vm;
    hooks = s.hooks;
  }
  RunHooks(std::move(hooks), Env());
}

JNIEnv& JavaVm::Env() {
  VmState& s = State();
  std::vector<CreatedHook> hooks;
  JNIEnv* env = nullptr;
  {
    std::lock_guard lock(s.mutex);
    if (s.vm != nullptr) {
      void* existing = nullptr;
      // Succeeds when the thread is already attached, which is the usual path after its first
      // call.
      if (s.vm->GetEnv(&existing, JNI_VERSION_10) == JNI_OK) return *static_cast<JNIEnv*>(existing);
      if (s.vm->AttachCurrentThreadAsDaemon(&existing, nullptr) != JNI_OK)
        throw JavaError("this thread cannot be attached to the Java VM");
      return *static_cast<JNIEnv*>(existing);
    }
    // The lock is held during start-up, so threads arriving meanwhile wait and then find this VM
    // instead of starting another. JNI_CreateJavaVM attaches the creating thread itself.
    s.vm = CreateEmbeddedVm(s, env);
    hooks = s.hooks;
  }
  RunHooks(std::move(hooks), *env);
  return *env;
}

bool JavaVm::IsCreated() {
  VmState& s = State();
  std::lock_guard lock(s.mutex);
  return s.vm != nullptr;
}

}  // namespace nuvo
