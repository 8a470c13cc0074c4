/*
 * Opens a set of shared libraries once and looks symbols up in them. The first Load, made directly
 * or on the background thread, runs Open, which opens the files in order and then calls the
 * binder; the binder can resolve names through Find. The outcome stays in loaded_ and failure_ for
 * later calls.
 */
#include "engine/core/on_demand_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace nuvo {

OnDemandLibrary::OnDemandLibrary(std::string what, std::vector<std::string> files, std::string remedy, Binder bind)
    : what_(std::move(what)), files_(std::move(files)), remedy_(std::move(remedy)), bind_(std::move(bind)) {}

OnDemandLibrary::~OnDemandLibrary() {
  if (!background_.joinable()) return;
  // A forked child has none of its parent's threads to wait for.
  if (::getpid() == backgroundOwner_) {
    background_.join();
  } else {
    // A std::thread destroyed while still joinable terminates the process, so the child has to let
    // go of its copy of the handle.
    background_.detach();
  }
}

void OnDemandLibrary::LoadInBackground() {
  std::call_once(backgroundOnce_, [this] {
    backgroundOwner_ = ::getpid();
    background_ = std::thread([this] { Load(); });
  });
}

bool OnDemandLibrary::Load(std::string* error) {
  // A caller arriving while another thread is in Open blocks here until it returns, so loaded_ and
  // failure_ are settled when read below.
  std::call_once(once_, [this] { loaded_ = Open(); });
  if (!loaded_ && error != nullptr) *error = failure_;
  return loaded_;
}

bool OnDemandLibrary::Open() {
  for (const std::string& file : files_) {
    // Local: the library's symbols serve only the binds made through this object, so a library
    // opened later never replaces the host's own functions or another library's.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      // dlerror hands out its message once and then forgets it, so it is read a single time into a
      // local.
      const char* why = dlerror();
      failure_ = what_ + " " + file + " cannot be loaded (" + (why != nullptr ? why : "unknown reason") + "); " +
                 remedy_;
      return false;
    }
    handles_.push_back(handle);
  }
  return !bind_ || bind_(*this, &failure_);
}

std::string OnDemandLibrary::BesideExecutable(const std::string& name, const std::string& fallback) {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path beside = exe.parent_path() / name;
    if (std::filesystem::exists(beside, ec)) return beside.string();
  }
  return fallback;
}

void* OnDemandLibrary::Find(const char* name, std::string* error) const {
  for (void* handle : handles_)
    if (void* address = dlsym(handle, name)) return address;
  if (error != nullptr) {
    const std::string files = files_.size() == 1 ? files_.front() : "(" + files_.front() + " and the others)";
    *error = what_ + " " + files + " has no " + name + " (not the version the host was built with); " + remedy_;
  }
  return nullptr;
}

}  // namespace nuvo
