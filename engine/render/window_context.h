#pragma once
// A desktop window (SDL2) with an OpenGL ES 3 context: resizable, vsync on request. The renderer
// draws the screen off-screen as always; Present copies it into the window, scaled to fit.
// Mouse and touch events become pointer actions; closing the window quits the application; a
// resize changes the screen's size.

#include <string>

#include "engine/render/gl_context.h"

struct SDL_Window;

namespace nuvo {

struct SdlFunctions;

class WindowContext : public GlContext {
 public:
  // Opens the window at once (windows belong to the main thread). Check Error() afterwards.
  WindowContext(const std::string& title, int width, int height, bool vsync);
  ~WindowContext() override;

  const std::string& Error() const { return error_; }
  bool MakeCurrent(std::string* error) override;
  bool IsReady() const override { return true; }
  void Present(unsigned framebuffer, int width, int height) override;
  void PollEvents() override;

 private:
  const SdlFunctions* sdl_ = nullptr;  // loaded by the first window
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  std::string error_;
};

}  // namespace nuvo
