#pragma once
// The renderer: an OpenGL ES 3 context (headless by default: an off-screen framebuffer of the screen's
// size on the surfaceless EGL platform; or a window), the frame's drawing and the screen read-back.
//
// A frame: every active camera in order clears its target (the screen or its render texture) and its
// layers draw what it sees (the world's renderers, then its canvases); then the screen's overlay layers draw over every camera; then the late
// layers (immediate-mode labels, recorded by the drawing pass). In a window every frame is drawn at
// the render step and shown after the drawing pass. Headless, nobody sees the screen between reads,
// so the screen is drawn when its pixels are read (read-back, a screenshot) if frames went by since
// it was last drawn: a read at the end of a frame sees that frame. The headless context is made when
// something first needs it, so a start-up that reads no pixels never pays for it (making it loads
// the GL driver: tens of ms).

#include <functional>
#include <string>

namespace nuvo {

class Camera;
class Material;
class RenderTexture;
class Texture2D;
struct UIMesh;

struct RendererOptions {
  int width = 0;  // 0: the screen's current size
  int height = 0;
  bool window = false;  // a desktop window instead of the off-screen screen
  std::string title = "Holdfasts";
  bool vsync = true;
};

// What a mesh is drawn with: a texture (a Texture2D, or a raw GL texture of the renderer's own such as
// the glyph atlas or a render texture's colour; white when neither) and a material (the default UI
// material when null, or when its shader cannot be used).
struct DrawState {
  const Texture2D* texture = nullptr;
  unsigned glTexture = 0;
  const Material* material = nullptr;
  // The texture's pixels are all opaque though its format has alpha (a web page's frame): drawn
  // without blending, like a texture without alpha.
  bool opaque = false;
};

enum class LayerStage {
  World,    // after a camera clears its target, before its Camera layers: the world's renderers
  Camera,   // after a camera clears its target; called with that camera
  Overlay,  // on the screen after every camera; called with no camera
  Late,     // on the screen after the drawing pass (immediate-mode labels)
};

class Renderer {
 public:
  // Starts the renderer (a window opens at once; a headless context when first needed) and joins the frame loop.
  // False with `error` when it cannot start (no display for a window).
  static bool Start(const RendererOptions& options, std::string* error = nullptr);
  // Frees every GPU resource and the context; the frame loop draws nothing afterwards.
  static void Stop();
  static bool Running();
  // Makes the context (headless: if not made yet) current; false when it cannot be made (one error line).
  static bool WaitReady();

  // Asked before each screen is drawn: true when the overlay layer `layer` will cover the whole screen
  // with opaque pixels (a full-screen web page). The cameras that draw to the screen and the overlay
  // layers before that one are then skipped and the screen only cleared: nobody could see what they
  // draw. Cameras with a target texture still draw.
  using ScreenCover = std::function<bool()>;
  static void SetScreenCover(int layer, ScreenCover covered);

  using Layer = std::function<void(const Camera* camera)>;
  static int AddLayer(LayerStage stage, Layer layer);
  static void RemoveLayer(int id);

  // Inside a layer: queues a mesh for the current target (meshes with the same state are batched).
  static void Draw(const UIMesh& mesh, const DrawState& state);
  // The size of the target being drawn (the screen's outside layers).
  static int TargetWidth();
  static int TargetHeight();

  // Draws one camera into its target now.
  static void RenderCamera(Camera& camera);
  // Makes and frees a render texture's buffers.
  static bool CreateTarget(RenderTexture& target);
  static void ReleaseTarget(RenderTexture& target);
  // A render texture's colour as a GL texture for drawing (made on first use); 0 without a renderer.
  static unsigned ColorTextureOf(RenderTexture& target);

  // The render step (a window: cameras and overlay drawn; headless: the screen marked as behind) and
  // the frame's end (a window: late layers drawn, frame shown): the frame loop calls them by its hooks.
  static void DrawFrame();
  static void FinishFrame();
  // Writes the screen as it was last drawn as a PNG file.
  static bool SaveScreenshot(const std::string& path, std::string* error = nullptr);

  // Screens drawn since Start (each time the cameras and the overlay were drawn).
  static long FramesDrawn();
};

}  // namespace nuvo
