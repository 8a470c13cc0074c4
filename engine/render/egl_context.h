#pragma once
// A headless OpenGL ES 3 context on the surfaceless EGL platform (Mesa: llvmpipe, no display needed).
// Making it loads the GL driver (tens of milliseconds), so the renderer makes one only when pixels
// are first needed; it is made on the thread of the first MakeCurrent.

#include <string>

#include "engine/render/gl_context.h"

namespace nuvo {

class EglContext : public GlContext {
 public:
  EglContext() = default;
  ~EglContext() override;

  bool MakeCurrent(std::string* error) override;
  bool IsReady() const override { return true; }
  void Present(unsigned, int, int) override {}

 private:
  bool Create(std::string* error);

  void* display_ = nullptr;
  void* context_ = nullptr;
  bool tried_ = false;
  std::string error_;
  bool current_ = false;
};

}  // namespace nuvo
