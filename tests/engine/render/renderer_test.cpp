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

// A cover over the whole screen (a full-screen page) hides the game: the cameras that draw to the screen
// and the overlay layers before the covering one are skipped; a camera with a target texture still draws.
TEST_F(RendererTest, ACoveredScreenSkipsWhatNobodyCouldSee) {
  auto* camera = GameObject::Create("cam")->AddComponent<Camera>();
  camera->SetBackgroundColor(Color{0, 1, 0, 1});
  RenderTexture target(8, 8);
  auto* offscreen = GameObject::Create("offscreen")->AddComponent<Camera>();
  offscreen->SetBackgroundColor(Color{0, 0, 1, 1});
  offscreen->SetTargetTexture(&target);
  int underneath = 0;
  const int under = Renderer::AddLayer(LayerStage::Overlay, [&](const Camera*) { ++underneath; });
  const int cover = Renderer::AddLayer(LayerStage::Overlay, [](const Camera*) {
    UIMesh mesh;
    mesh.AddQuad(Rect{0, 0, 64, 36}, Rect{0, 0, 1, 1}, Color32{255, 0, 0, 255});
    Renderer::Draw(mesh, DrawState{});
  });
  bool covered = false;
  Renderer::SetScreenCover(cover, [&] { return covered; });
  EXPECT_TRUE(PixelNear(Frame(), 10, 10, 255, 0, 0));
  EXPECT_EQ(underneath, 1);
  covered = true;
  const long before = Renderer::FramesDrawn();
  EXPECT_TRUE(PixelNear(Frame(), 10, 10, 255, 0, 0));
  EXPECT_EQ(underneath, 1);  // skipped under the cover
  EXPECT_GT(Renderer::FramesDrawn(), before);
  RenderTexture::SetActive(&target);
  Texture2D picture(8, 8, TextureFormat::RGB24, false);
  ASSERT_TRUE(picture.ReadPixels(Rect{0, 0, 8, 8}, 0, 0));
  RenderTexture::SetActive(nullptr);
  EXPECT_TRUE(PixelNear(picture.GetImage(), 4, 4, 0, 0, 255));  // the off-screen camera still drew
  Renderer::SetScreenCover(0, {});
  Renderer::RemoveLayer(under);
  Renderer::RemoveLayer(cover);
}

}  // namespace
}  // namespace nuvo
