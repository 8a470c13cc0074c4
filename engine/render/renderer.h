#pragma once
// The renderer: an OpenGL ES 3 context (headless by default: an off-screen framebuffer of the screen's
// size on the surfaceless EGL platform; or a window), the frame's drawing and the screen read-back.
//
// Each frame (render step): every camera in order draws into its target, then the screen overlay
// (canvases drawn over every camera), then, after the drawing pass, its immediate-mode labels; the
// frame is then shown. The context is made on a worker thread while the start-up does its file work;
// frames before it is ready are not drawn unless something needs their pixels.

#include <functional>
#include <string>

namespace nuvo {

class Camera;
class RenderTexture;

struct RendererOptions {
  int width = 0;   // 0: the screen's current size
  int height = 0;
  bool window = false;  // a desktop window instead of the off-screen screen
  std::string title = "Holdfasts";
  bool vsync = true;
};

class Renderer {
 public:
  // Starts the renderer (making its context in the background) and joins the frame loop.
  // False with `error` when it cannot start at all (no GL ES driver, no display for a window).
  static bool Start(const RendererOptions& options, std::string* error = nullptr);
  // Frees every GPU resource and the context; the frame loop draws nothing afterwards.
  static void Stop();
  static bool Running();
  // Waits for the context if it is still being made; false when it could not be made.
  static bool WaitReady();

  // What a camera draws after clearing: each layer is called with the camera (null for the screen
  // overlay after all cameras) and the target's size; layers draw in the order added.
  using Layer = std::function<void(const Camera* camera, int width, int height)>;
  static int AddLayer(Layer layer);
  static void RemoveLayer(int id);

  // Draws one camera into its target now.
  static void RenderCamera(Camera& camera);
  // Makes, binds (as the drawing target) and frees a render texture's buffers.
  static bool CreateTarget(RenderTexture& target);
  static void ReleaseTarget(RenderTexture& target);

  // Draws the whole frame now (what the render step does); the tests and the screenshot use it.
  static void DrawFrame();
  // Writes the last drawn frame of the screen as a PNG file.
  static bool SaveScreenshot(const std::string& path, std::string* error = nullptr);
};

}  // namespace nuvo
