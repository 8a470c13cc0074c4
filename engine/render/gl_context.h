#pragma once
// Where the renderer's OpenGL ES 3 commands go: a context made current on the main thread, and a way
// to show a finished frame. The headless context has no visible surface; the window context does.

#include <string>

namespace nuvo {

class GlContext {
 public:
  virtual ~GlContext() = default;
  // Waits until the context exists (it may be made on another thread) and makes it current on the
  // calling thread. False with `error` when it cannot be made.
  virtual bool MakeCurrent(std::string* error) = 0;
  // True once MakeCurrent would not wait.
  virtual bool IsReady() const = 0;
  // Shows the frame in `framebuffer` (width x height, the screen); nothing without a visible surface.
  virtual void Present(unsigned framebuffer, int width, int height) = 0;
  // Window events (resize, close, pointer) are taken here; headless contexts have none.
  virtual void PollEvents() {}
};

}  // namespace nuvo
