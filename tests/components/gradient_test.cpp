#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "components/gradient.h"
#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/engine/render/render_fixture.h"

namespace components_test {
namespace {

using nuvo::Color32;
using nuvo::UIMesh;

class GradientTest : public nuvo::testing::RenderTest {};

// A label of two lines, built as the renderer builds it: its top edge takes topColor, its bottom
// edge bottomColor, in place of the label's own colour; positions and texture coordinates stay.
TEST_F(GradientTest, TwoLineLabelTopToBottom) {
  nuvo::GameObject* object = nuvo::GameObject::Create("label");
  auto* text = object->AddComponent<nuvo::Text>();
  text->SetText("Top line\nBottom line");
  text->SetFontSize(12);
  text->SetColor(nuvo::Color{1, 0, 0, 1});
  auto* gradient = object->AddComponent<Gradient>();
  gradient->topColor = {10, 200, 30, 255};
  gradient->bottomColor = {250, 40, 90, 128};
  const nuvo::Rect rect{0, 0, 64, 36};
  UIMesh plain;
  gradient->SetEnabled(false);
  text->BuildMesh(plain, rect, 1);
  gradient->SetEnabled(true);
  UIMesh mesh;
  text->BuildMesh(mesh, rect, 1);
  ASSERT_FALSE(mesh.vertices.empty());
  ASSERT_EQ(mesh.vertices.size(), plain.vertices.size());
  float top = mesh.vertices[0].y, bottom = top;
  for (const auto& v : mesh.vertices) top = std::max(top, v.y), bottom = std::min(bottom, v.y);
  ASSERT_GT(top - bottom, 20);  // two lines of 12-pixel text
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    const auto& v = mesh.vertices[i];
    EXPECT_EQ(v.x, plain.vertices[i].x);
    EXPECT_EQ(v.y, plain.vertices[i].y);
    EXPECT_EQ(v.u, plain.vertices[i].u);
    EXPECT_EQ(v.v, plain.vertices[i].v);
    if (v.y == top) {
      EXPECT_EQ(v.color, gradient->topColor);
    }
    if (v.y == bottom) {
      EXPECT_EQ(v.color, gradient->bottomColor);
    }
  }
  EXPECT_TRUE(errors.empty());
}

// The colour at each height of a mesh 0..100 high, white over black, for centres 0, 0.25, 0.5 and 1;
// a flat mesh (every vertex at one height) takes the bottom's colour.
TEST_F(GradientTest, CenterTable) {
  const std::vector<float> heights = {0, 12.5f, 25, 50, 100};
  struct Case {
    float center;
    std::vector<int> grey;  // expected channel value at each height (alpha stays 255)
  };
  const std::vector<Case> cases = {
      {0, {0, 0, 0, 0, 0}},
      {0.25f, {0, 63, 127, 169, 255}},  // 0.25: the middle colour; 0.125: halfway to it
      {0.5f, {0, 31, 63, 127, 255}},
      {1, {255, 255, 255, 255, 255}},
  };
  nuvo::GameObject* object = nuvo::GameObject::Create("effect");
  auto* gradient = object->AddComponent<Gradient>();
  for (const Case& c : cases) {
    gradient->center = c.center;
    UIMesh mesh;
    for (float y : heights) mesh.vertices.push_back({5, y, 0.25f, 0.75f, Color32{1, 2, 3, 4}});
    gradient->ModifyMesh(mesh);
    for (std::size_t i = 0; i < heights.size(); ++i) {
      const auto g = static_cast<std::uint8_t>(c.grey[i]);
      EXPECT_EQ(mesh.vertices[i].color, (Color32{g, g, g, 255})) << "center " << c.center << " at " << heights[i];
    }
  }
  gradient->center = 0.5f;
  UIMesh flat;
  for (int i = 0; i < 4; ++i) flat.vertices.push_back({static_cast<float>(i), 7, 0, 0, Color32{}});
  gradient->ModifyMesh(flat);
  for (const auto& v : flat.vertices) EXPECT_EQ(v.color, gradient->bottomColor);
}

}  // namespace
}  // namespace components_test
