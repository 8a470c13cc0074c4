#pragma once
// A headless OpenGL ES 3 context on the surfaceless EGL platform (Mesa: llvmpipe, no display needed).
// Making the display and context costs tens of milliseconds, so it runs on a worker thread started by
// the constructor (the renderer makes one when pixels are first needed), which then runs `prepare` with the context current there (the renderer makes its
// GPU objects and loads its font meanwhile) and lets the context go; the first MakeCurrent waits for it.

#include <functional>
#include <future>
#include <string>

#include "engine/render/gl_context.h"

namespace nuvo {

class EglContext : public GlContext {
 public:
  explicit EglContext(std::function<void()> prepare = {});
  ~EglContext() override;

  bool MakeCurrent(std::string* error) override;
  bool IsReady() const override;
  void Present(unsigned, int, int) override {}

 private:
  struct Handles {
    void* display = nullptr;
    void* context = nullptr;
    std::string error;
  };
  static Handles Create(const std::function<void()>& prepare);

  std::future<Handles> pending_;
  Handles handles_;
  bool current_ = false;
};

}  // namespace nuvo
