#include <gtest/gtest.h>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_bundle_writer.h"
#include "engine/assets/shader.h"
#include "engine/assets/sprite.h"
#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/ui/base_mesh_effect.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/engine/render/render_fixture.h"

namespace nuvo {
namespace {

using testing::PixelNear;

// Paints every vertex of its graphic's mesh green: the mesh hook at work.
class PaintGreen : public BaseMeshEffect {
 public:
  void ModifyMesh(UIMesh& mesh) override {
    for (UIVertex& v : mesh.vertices) v.color = Color32{0, 255, 0, 255};
  }
};

class UiDrawingTest : public testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
  }
  // A control with a rectangle given from the screen's top-left corner, in pixels.
  template <class T>
  T* Control(const char* name, float x, float y, float w, float h, GameObject* parent = nullptr) {
    GameObject* object = GameObject::Create(name, parent != nullptr ? parent : canvas);
    auto* rt = object->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 1};
    rt->pivot = {0, 1};
    rt->anchoredPosition = {x, -y};
    rt->sizeDelta = {w, h};
    return object->AddComponent<T>();
  }

  GameObject* canvas = nullptr;
};

// A plain image fills its rectangle with its colour and nothing else; a child draws over its parent.
TEST_F(UiDrawingTest, SolidImageInItsRectangle) {
  Control<Image>("red", 10, 5, 20, 10)->SetColor(Color{1, 0, 0, 1});
  Control<Image>("blue", 2, 2, 4, 4, GameObject::Find("red"))->SetColor(Color{0, 0, 1, 1});
  const Bitmap shot = Frame();
  EXPECT_TRUE(PixelNear(shot, 20, 10, 255, 0, 0));
  EXPECT_TRUE(PixelNear(shot, 13, 8, 0, 0, 255));
  EXPECT_TRUE(PixelNear(shot, 5, 10, 0, 0, 0));
  EXPECT_TRUE(PixelNear(shot, 20, 20, 0, 0, 0));
  EXPECT_TRUE(errors.empty());
}

// A sprite shows only its rectangle of the atlas, tinted by the image colour; the override sprite wins.
TEST_F(UiDrawingTest, SpriteFromAnAtlas) {
  Texture2D atlas(8, 4, TextureFormat::RGBA32, false);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) atlas.SetPixel(x, y, x < 4 ? Color{0, 1, 0, 1} : Color{0, 0, 1, 1});
  Sprite green("green", &atlas, Rect{0, 0, 4, 4});
  Sprite blue("blue", &atlas, Rect{4, 0, 4, 4});
  auto* image = Control<Image>("icon", 0, 0, 32, 36);
  image->SetSprite(&blue);
  // Well inside: at the sprite's edges the texture filter blends in the neighbouring texels.
  EXPECT_TRUE(PixelNear(Frame(), 16, 18, 0, 0, 255));
  image->SetOverrideSprite(&green);
  image->SetColor(Color{1, 1, 1, 0.5f});
  EXPECT_TRUE(PixelNear(Frame(), 16, 18, 0, 128, 0));
}

// A label's ink lies inside its rectangle, in its colour, for Chinese and Latin text alike.
TEST_F(UiDrawingTest, TextInkInItsRectangle) {
  auto* text = Control<Text>("label", 4, 6, 56, 24);
  text->SetText("正在 Hi");
  text->SetFontSize(16);
  text->SetColor(Color{1, 1, 0, 1});
  const Bitmap shot = Frame();
  int inside = 0;
  int outside = 0;
  int off = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const std::uint8_t* p = shot.Pixel(x, y);
      if (p[0] < 60) continue;
      const bool in = x >= 4 && x < 60 && y >= 6 && y < 30;
      (in ? inside : outside)++;
      if (p[0] > 200 && std::abs(p[0] - p[1]) > 8) ++off;  // strong ink keeps the label's yellow
    }
  EXPECT_GT(inside, 40);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(off, 0);
  EXPECT_GT(text->PreferredWidth(), 40);
}

// A canvas group's alpha multiplies the graphics below it, groups inside groups multiplying.
TEST_F(UiDrawingTest, CanvasGroupAlpha) {
  auto* image = Control<Image>("white", 0, 0, 64, 36);
  image->GetGameObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
  EXPECT_TRUE(PixelNear(Frame(), 32, 18, 128, 128, 128));
  canvas->AddComponent<CanvasGroup>()->alpha = 0.5f;
  EXPECT_TRUE(PixelNear(Frame(), 32, 18, 64, 64, 64));
}

// The mesh hook rewrites the vertices before drawing.
TEST_F(UiDrawingTest, MeshEffectRewritesVertices) {
  auto* image = Control<Image>("painted", 0, 0, 64, 36);
  image->SetColor(Color{1, 0, 0, 1});
  image->GetGameObject()->AddComponent<PaintGreen>();
  EXPECT_TRUE(PixelNear(Frame(), 32, 18, 0, 255, 0));
}

// A camera canvas is drawn by its camera into the camera's render texture, which a raw image on the
// screen's overlay then shows.
TEST_F(UiDrawingTest, CameraCanvasIntoRenderTexture) {
  auto* camera = GameObject::Create("Camera")->AddComponent<Camera>();
  camera->SetBackgroundColor(Color{0, 0, 1, 1});
  RenderTexture target(64, 36);
  camera->SetTargetTexture(&target);
  GameObject* world = GameObject::Create("World");
  auto* worldCanvas = world->AddComponent<Canvas>();
  worldCanvas->renderMode = CanvasRenderMode::Camera;
  worldCanvas->SetWorldCamera(camera);
  GameObject* square = GameObject::Create("square", world);
  auto* rt = square->AddComponent<RectTransform>();
  rt->Stretch();
  rt->anchorMax = {0.5f, 1};
  square->AddComponent<Image>()->SetColor(Color{1, 0, 0, 1});
  Control<RawImage>("view", 0, 0, 64, 36)->SetTexture(&target);
  const Bitmap shot = Frame();
  EXPECT_TRUE(PixelNear(shot, 10, 18, 255, 0, 0));
  EXPECT_TRUE(PixelNear(shot, 50, 18, 0, 0, 255));
}

// A shader that does not compile: an error line names it and the line of its file; the control draws
// with the default material, and the frame still draws.
TEST_F(UiDrawingTest, ShaderCompileErrorFallsBackToDefault) {
  const Shader::File file = Shader::ParseFile(
      "Effects/Broken\n"
      "#ifdef VERTEX\nin vec2 aPosition;\nvoid main() { gl_Position = vec4(aPosition, 0.0, 1.0); }\n#endif\n"
      "#ifdef FRAGMENT\nprecision mediump float;\nout vec4 o;\nvoid main() { o = undefinedThing; }\n#endif\n");
  Shader broken(file.name, file.source);
  Material material(MaterialDescriptor{"Effects/Broken", {{"_Color", Color{1, 1, 1, 1}}}, {}});
  auto* image = Control<Image>("effect", 0, 0, 64, 36);
  image->SetColor(Color{1, 0, 1, 1});
  image->SetMaterial(&material);
  EXPECT_TRUE(PixelNear(Frame(), 32, 18, 255, 0, 255));
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.front().find("Shader \"Effects/Broken\": line 9:"), std::string::npos) << errors.front();
  // Once reported, the shader is not compiled again every frame.
  const std::size_t reported = errors.size();
  Frame();
  EXPECT_EQ(errors.size(), reported);
}

// A shader and a material carried by a bundle: the control draws with the material's properties;
// setting no material puts the default back.
TEST_F(UiDrawingTest, BundleShaderWithMaterialProperties) {
  const Shader::File file = Shader::ParseFile(
      "Effects/Tint\n"
      "#ifdef VERTEX\nuniform mat4 uProjection;\nin vec2 aPosition;\n"
      "void main() { gl_Position = uProjection * vec4(aPosition, 0.0, 1.0); }\n#endif\n"
      "#ifdef FRAGMENT\nprecision mediump float;\nuniform vec4 _Tint;\nuniform float _Level;\nout vec4 o;\n"
      "void main() { o = vec4(_Tint.rgb * _Level, 1.0); }\n#endif\n");
  AssetBundleWriter writer("effects.assetbundle");
  writer.AddShader("Assets/Shaders/Tint.shader", file.name, file.source);
  writer.AddMaterial("Assets/Materials/Tint.mat",
                     MaterialDescriptor{"Effects/Tint", {{"_Tint", Color{0, 1, 0, 1}}}, {{"_Level", 0.5f}}});
  const auto bytes = writer.Build();
  ASSERT_TRUE(bytes);
  auto bundle = AssetBundle::LoadFromMemory(*bytes);
  ASSERT_TRUE(bundle);
  ASSERT_NE(bundle->LoadAsset<Shader>("Assets/Shaders/Tint.shader"), nullptr);
  auto* tint = bundle->LoadAsset<Material>("Assets/Materials/Tint.mat");
  ASSERT_NE(tint, nullptr);
  auto* image = Control<Image>("effect", 0, 0, 64, 36);
  image->SetColor(Color{1, 0, 1, 1});
  image->SetMaterial(tint);
  EXPECT_TRUE(PixelNear(Frame(), 32, 18, 0, 128, 0));
  image->SetMaterial(nullptr);
  EXPECT_TRUE(PixelNear(Frame(), 32, 18, 255, 0, 255));
  EXPECT_TRUE(errors.empty());
}


// The local scale and z rotation of a rect transform turn and stretch the drawn mesh about the
// pivot; the layout rectangle (and anchoredPosition) stays where it was.
TEST_F(UiDrawingTest, LocalScaleAndRotationAboutThePivot) {
  auto* bar = Control<Image>("bar", 0, 0, 20, 10);
  bar->SetColor(Color{1, 0, 0, 1});
  auto* rt = bar->GetGameObject()->GetComponent<RectTransform>();
  rt->pivot = {0.5f, 0.5f};
  rt->anchoredPosition = {32, -18};  // centre at (32, 18) from the top-left
  Bitmap shot = Frame();
  EXPECT_TRUE(PixelNear(shot, 40, 18, 255, 0, 0));
  EXPECT_TRUE(PixelNear(shot, 32, 11, 0, 0, 0));
  EXPECT_TRUE(PixelNear(shot, 48, 18, 0, 0, 0));

  rt->localScale = {2, 1, 1};
  shot = Frame();
  EXPECT_TRUE(PixelNear(shot, 48, 18, 255, 0, 0));
  EXPECT_TRUE(PixelNear(shot, 16, 18, 255, 0, 0));
  EXPECT_TRUE(PixelNear(shot, 32, 11, 0, 0, 0));

  rt->localScale = {1, 1, 1};
  rt->localRotation = Quaternion::Euler(0, 0, 90);
  shot = Frame();
  EXPECT_TRUE(PixelNear(shot, 32, 11, 255, 0, 0));
  EXPECT_TRUE(PixelNear(shot, 40, 18, 0, 0, 0));
  EXPECT_EQ(rt->anchoredPosition, (Vector2{32, -18}));
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace nuvo
