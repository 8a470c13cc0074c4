#pragma once
// A shared library opened the first time something needs it (dlopen), never at process start: a run
// that plays no clip, opens no window and never reaches the Java bridge does not pay the dynamic
// loader for those libraries and the dozens they pull in. Once open, a library stays loaded to the
// end of the process (the libraries it serves keep threads and handlers of their own).
//
// A user keeps one object for the process, names the functions it calls and binds them on the load:
//   static OnDemandLibrary sdl("the window library", {"libSDL2-2.0.so.0"}, "install libsdl2-2.0-0",
//                              [](const OnDemandLibrary& l, std::string* e) { return l.Bind(init, "SDL_Init", e); });
//   if (!sdl.Load(&error)) ...  // error: what failed and what to do

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nuvo {

class OnDemandLibrary {
 public:
  // Binds the functions once the files are open; false, with the reason in its error, when one is missing.
  using Binder = std::function<bool(const OnDemandLibrary&, std::string* error)>;

  // `what`: what the library is to a user ("the video decoder library"), the start of every failure text.
  // `files`: file names the dynamic loader searches for (exact versions, "libfoo.so.3"), or paths,
  // opened together in this order (a library with its companions).
  // `remedy`: what a user does when one is missing ("install libfoo3"), the end of every failure text.
  OnDemandLibrary(std::string what, std::vector<std::string> files, std::string remedy, Binder bind = {});
  ~OnDemandLibrary();
  OnDemandLibrary(const OnDemandLibrary&) = delete;
  OnDemandLibrary& operator=(const OnDemandLibrary&) = delete;

  // Opens the files and runs the binder on the first call, from any thread; later calls give the first
  // call's result. False, with "<what> <file> cannot be loaded (<reason>); <remedy>" (or the binder's
  // reason) in `error`, when that failed.
  bool Load(std::string* error = nullptr);
  bool IsLoaded() const { return loaded_; }
  // Starts the first Load on a thread of its own and returns at once: for a library the run is
  // about to need, so that the dynamic loader's work overlaps the rest of the start. A Load made
  // meanwhile waits for it, and so does the object's end. Later calls do nothing. A thread made
  // anywhere in the process while the loader works waits for it (the loader holds its TLS lock):
  // make the start's threads first.
  void LoadInBackground();

  // The file `name` beside the running executable when it is there, else `fallback`: for a module of
  // our own, installed beside holdfasts, and found where the build made it by the tests' executables.
  static std::string BesideExecutable(const std::string& name, const std::string& fallback);

  // The address of the symbol `name` in the first of the open files that has it. Null, with the
  // reason in `error`, when none has it (a version other than the build's).
  void* Find(const char* name, std::string* error = nullptr) const;
  // Find, into a function pointer of the symbol's own type.
  template <typename Function>
  bool Bind(Function*& function, const char* name, std::string* error = nullptr) const {
    function = reinterpret_cast<Function*>(Find(name, error));
    return function != nullptr;
  }

 private:
  bool Open();

  std::string what_;
  std::vector<std::string> files_;
  std::string remedy_;
  Binder bind_;
  std::once_flag once_;
  std::once_flag backgroundOnce_;
  std::thread background_;
  int backgroundOwner_ = 0;  // the process that started it
  std::vector<void*> handles_;
  std::atomic<bool> loaded_ = false;
  std::string failure_;
};

}  // namespace nuvo
