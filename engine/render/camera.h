#pragma once
// A camera: clears its target and draws what it sees (the canvases that name it) into the screen or
// its target render texture. The renderer draws every active camera each frame, lowest depth first
// (creation order among equal depths); `Render()` draws one camera at once, on demand.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/render/render_texture.h"
#include "engine/core/math/color.h"

namespace nuvo {

enum class CameraClearFlags {
  SolidColor,  // colour and depth cleared to the background colour
  Depth,       // depth only
  Nothing,
};

class Camera : public Behaviour {
 public:
  Camera();
  ~Camera() override;

  float Depth() const { return depth_; }
  void SetDepth(float depth) { depth_ = depth; }
  CameraClearFlags ClearFlags() const { return clearFlags_; }
  void SetClearFlags(CameraClearFlags flags) { clearFlags_ = flags; }
  const Color& BackgroundColor() const { return background_; }
  void SetBackgroundColor(const Color& color) { background_ = color; }

  // Half the height of the camera's view in world units (the world's renderers are drawn through
  // an orthographic view centred on the camera's position).
  float OrthographicSize() const { return orthographicSize_; }
  void SetOrthographicSize(float size) { orthographicSize_ = size > 0 ? size : orthographicSize_; }

  // Null: the camera draws to the screen.
  RenderTexture* TargetTexture() const { return target_.Get(); }
  void SetTargetTexture(RenderTexture* target) { target_ = target; }

  // Draws this camera into its target now (also when disabled). Without a running renderer it does nothing.
  void Render();

  // Active and enabled cameras in drawing order: depth, then creation.
  static std::vector<Camera*> AllCameras();
  // The first camera of that order, or null.
  static Camera* Main();

 private:
  float depth_ = 0;
  float orthographicSize_ = 5;
  CameraClearFlags clearFlags_ = CameraClearFlags::SolidColor;
  Color background_{0.19f, 0.3f, 0.47f, 1};
  Ref<RenderTexture> target_;
};

}  // namespace nuvo
