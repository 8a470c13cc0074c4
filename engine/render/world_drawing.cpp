#include "engine/render/world_drawing.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/renderer_component.h"

namespace nuvo {
namespace {

void DrawRenderers(const Camera& camera) {
  const int width = Renderer::TargetWidth();
  const int height = Renderer::TargetHeight();
  UIMesh mesh;
  for (RendererComponent* r : RendererComponent::AllRenderers()) {
    mesh.Clear();
    r->BuildWorldMesh(mesh);
    for (UIVertex& v : mesh.vertices) WorldDrawing::WorldToPixels(camera, width, height, v.x, v.y);
    Renderer::Draw(mesh, DrawState{r->texture(), 0, r->material()});
  }
}

}  // namespace

void WorldDrawing::Install() {
  static const bool installed = [] {
    Renderer::AddLayer(LayerStage::World, [](const Camera* camera) {
      if (camera != nullptr) DrawRenderers(*camera);
    });
    return true;
  }();
  (void)installed;
}

void WorldDrawing::WorldToPixels(const Camera& camera, int targetWidth, int targetHeight, float& x, float& y) {
  Vector3 eye;
  if (GameObject* object = camera.GetGameObject()) eye = Transform::Of(*object)->Position();
  const float size = camera.OrthographicSize() > 0 ? camera.OrthographicSize() : 1;
  const float pixelsPerUnit = static_cast<float>(targetHeight) / (2 * size);
  x = (x - eye.x) * pixelsPerUnit + static_cast<float>(targetWidth) / 2;
  y = (y - eye.y) * pixelsPerUnit + static_cast<float>(targetHeight) / 2;
}

}  // namespace nuvo
