#pragma once
// A configuration value installed for a run (or a test), for the few static members of the scripts'
// API that have no object to be handed it at construction (Application.platform, GameConfig.EnablePatch,
// PlatformWrapper.AppId, ...). Everything else takes its configuration as a constructor argument.
//
//   struct MyConfig : nuvo::Ambient<MyConfig> { ... };
//   MyConfig config;                  // filled by the runner or the test
//   MyConfig::Use use(config);        // installed until `use` goes
//   MyConfig::Current();              // the installed one, or a default one while none is installed
//
// Main thread only.

namespace nuvo {

template <class T>
class Ambient {
 public:
  // The installed value; a default one while none is installed.
  static T& Current() {
    static T fallback;
    return installed_ != nullptr ? *installed_ : fallback;
  }

  // Installs a value for the lifetime of this object, then puts back the one installed before.
  class Use {
   public:
    explicit Use(T& value) : previous_(installed_) { installed_ = &value; }
    ~Use() { installed_ = previous_; }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    T* previous_;
  };

 private:
  static inline T* installed_ = nullptr;
};

}  // namespace nuvo
