#pragma once
// A headless OpenGL ES 3 context on the surfaceless EGL platform (Mesa: llvmpipe, no display needed).
// Making the display and context costs tens of milliseconds, so it runs on a worker thread started by
// the constructor; the first MakeCurrent waits for it.

#include <future>
#include <string>

#include "engine/render/gl_context.h"

namespace nuvo {

class EglContext : public GlContext {
 public:
  EglContext();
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
  static Handles Create();

  std::future<Handles> pending_;
  Handles handles_;
  bool current_ = false;
};

}  // namespace nuvo
