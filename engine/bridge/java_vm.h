#pragma once
// The Java VM the bridge calls into. On a desktop the host embeds one (the JDK's libjvm, opened
// with dlopen and started on the first call, so that a run which never reaches the bridge pays
// nothing for it); on a phone the application's own VM is adopted. One VM per process, kept to the end.

#include <jni.h>

#include <functional>
#include <string>
#include <vector>

namespace nuvo {

class JavaVm {
 public:
  using CreatedHook = std::function<void(JNIEnv&)>;

  // The class path of an embedded VM (folders and jars separated by ':'). Set before the first call.
  static void SetClassPath(std::string classPath);
  static std::string ClassPath();
  // The JVM library an embedded VM is loaded from (default: the JDK's found by the build).
  static void SetLibraryPath(std::string path);

  // Runs once on the thread that creates (or adopts) the VM, right after it exists, in the order
  // added: the natives are registered and the desktop kits configured here. Added after the VM
  // exists, the hook runs at once on the calling thread.
  static void AddCreatedHook(CreatedHook hook);

  // Takes the VM of the application that loaded the host (a phone): no VM is created then.
  static void Adopt(JavaVM* vm);

  // The calling thread's JNI environment. The first call creates the VM (loading the library,
  // starting it with the class path) and attaches the calling thread; other threads are attached
  // as daemons on their first call. Throws JavaError when the VM cannot be loaded or started.
  static JNIEnv& Env();
  static bool IsCreated();
};

}  // namespace nuvo
