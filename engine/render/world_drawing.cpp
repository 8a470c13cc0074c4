/*
 * Turns world units into target pixels through a camera's orthographic view, and draws the
 * renderer components that way in a world layer. Drawing and WorldToPixels both take their scale
 * and offset from ViewOf, so a converted point lands where the same point of a mesh is drawn.
 */
#include "engine/render/world_drawing.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/renderer_component.h"

namespace nuvo {
namespace {

// The camera's view as a scale and an offset: pixel = world × scale + offset, on both axes.
struct View {
  float scale;
  float offsetX;
  float offsetY;
};

// Half the target's height spans `size` world units. On an 800x600 target with size 5 the scale is
// 600 / 10 = 60; an eye at x = 2 gives offsetX = 400 - 120 = 280, so world x 2 lands at pixel 400,
// the centre. A size of zero or less counts as 1, which avoids a division by zero.
View ViewOf(const Camera& camera, int targetWidth, int targetHeight) {
  Vector3 eye;
  if (GameObject* object = camera.GetGameObject()) eye = Transform::Of(*object)->Position();
  const float size = camera.OrthographicSize() > 0 ? camera.OrthographicSize() : 1;
  const float scale = static_cast<float>(targetHeight) / (2 * size);
  return {scale, static_cast<float>(targetWidth) / 2 - eye.x * scale, static_cast<float>(targetHeight) / 2 - eye.y * scale};
}

void DrawRenderers(const Camera& camera) {
  const View view = ViewOf(camera, Renderer::TargetWidth(), Renderer::TargetHeight());
  static UIMesh mesh;  // kept between frames so its storage is reused
  for (RendererComponent* r : RendererComponent::AllRenderers()) {
    mesh.Clear();
    r->BuildWorldMesh(mesh);
    // Overwrites the world positions in place, so the mesh has to be built again for each camera.
    for (UIVertex& v : mesh.vertices) {
      v.x = v.x * view.scale + view.offsetX;
      v.y = v.y * view.scale + view.offsetY;
    }
    Renderer::Draw(mesh, DrawState{r->DrawTexture(), 0, r->material()});
  }
}

}  // namespace

void WorldDrawing::Install() {
  // The initializer of a static local runs once, so further calls don't add a second layer.
  static const bool installed = [] {
    Renderer::AddLayer(LayerStage::World, [](const Camera* camera) {
      if (camera != nullptr) DrawRenderers(*camera);
    });
    return true;
  }();
  (void)installed;
}

void WorldDrawing::WorldToPixels(const Camera& camera, int targetWidth, int targetHeight, float& x, float& y) {
  const View view = ViewOf(camera, targetWidth, targetHeight);
  x = x * view.scale + view.offsetX;
  y = y * view.scale + view.offsetY;
}

}  // namespace nuvo
