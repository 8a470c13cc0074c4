#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/render/ui_mesh.h"
#include "render_fixture.h"

namespace nuvo {
namespace {

using testing::PixelNear;

class RendererTest : public testing::RenderTest {};

// Cameras clear in depth order: the later (higher) one wins; with none the screen is black.
TEST_F(RendererTest, CamerasClearInDepthOrder) {
  EXPECT_TRUE(PixelNear(Frame(), 5, 5, 0, 0, 0));
  auto* front = GameObject::Create("front")->AddComponent<Camera>();
  front->SetDepth(1);
  front->SetBackgroundColor(Color{1, 0, 0, 1});
  auto* back = GameObject::Create("back")->AddComponent<Camera>();
  back->SetBackgroundColor(Color{0, 0, 1, 1});
  EXPECT_EQ(Camera::AllCameras().front(), back);
  EXPECT_TRUE(PixelNear(Frame(), 10, 10, 255, 0, 0));
  front->SetEnabled(false);
  EXPECT_TRUE(PixelNear(Frame(), 10, 10, 0, 0, 255));
}

// A camera with a target texture renders into it on demand; reading with it active gives its pixels,
// and the screen keeps its own.
TEST_F(RendererTest, CameraIntoRenderTextureReadBack) {
  auto* camera = GameObject::Create("cam")->AddComponent<Camera>();
  camera->SetBackgroundColor(Color{0, 1, 0, 1});
  camera->SetEnabled(false);
  const int layer = Renderer::AddLayer(LayerStage::Camera, [](const Camera*) {
    UIMesh mesh;
    mesh.AddQuad(Rect{0, 12, 8, 4}, Rect{0, 0, 1, 1}, Color32{});  // the top-left corner (y up)
    Renderer::Draw(mesh, DrawState{});
  });
  RenderTexture target(32, 16);
  camera->SetTargetTexture(&target);
  camera->Render();
  camera->SetTargetTexture(nullptr);
  RenderTexture::SetActive(&target);
  Texture2D picture(32, 16, TextureFormat::RGB24, false);
  ASSERT_TRUE(picture.ReadPixels(Rect{0, 0, 32, 16}, 0, 0));
  RenderTexture::SetActive(nullptr);
  EXPECT_TRUE(PixelNear(picture.GetImage(), 2, 1, 255, 255, 255));  // the quad at the top-left
  EXPECT_TRUE(PixelNear(picture.GetImage(), 20, 10, 0, 255, 0));
  EXPECT_TRUE(PixelNear(Screenshot(), 20, 10, 0, 0, 0));
  Renderer::RemoveLayer(layer);
}

}  // namespace
}  // namespace nuvo
