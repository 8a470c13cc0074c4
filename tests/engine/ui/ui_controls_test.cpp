#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_component_types.h"

namespace nuvo {
namespace {

class UiControlsTest : public ::testing::Test {
 protected:
  void TearDown() override { SceneManager::Get().Reset(); }
};

// A click reaches every listener in order; removing all listeners silences the button;
// an inactive button ignores clicks.
TEST_F(UiControlsTest, ButtonClickListeners) {
  auto* button = GameObject::Create("b")->AddComponent<Button>();
  std::vector<int> order;
  button->onClick.AddListener([&] { order.push_back(1); });
  button->onClick.AddListener([&] { order.push_back(2); });
  EXPECT_TRUE(button->Click());
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  button->onClick.RemoveAllListeners();
  button->Click();
  EXPECT_EQ(order.size(), 2u);
  button->onClick.AddListener([&] { order.push_back(3); });
  button->GetGameObject()->SetActive(false);
  EXPECT_FALSE(button->Click());
  EXPECT_EQ(order.size(), 2u);
}

// A listener that removes all listeners while the click runs does not break the click.
TEST_F(UiControlsTest, ListenerMayClearTheEventWhileItRuns) {
  auto* button = GameObject::Create("b")->AddComponent<Button>();
  int calls = 0;
  button->onClick.AddListener([&] {
    ++calls;
    button->onClick.RemoveAllListeners();
  });
  button->onClick.AddListener([&] { ++calls; });
  button->Click();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(button->onClick.ListenerCount(), 0u);
}

// Controls are built from scene documents with their fields.
TEST_F(UiControlsTest, ControlsFromSceneDocuments) {
  RegisterUiComponentTypes();
  SceneManager::Get().SetSceneSource([](const std::string&) -> std::optional<std::string> {
    return R"({"objects":[{"name":"Screen","children":[
      {"name":"LoadingBar","components":[{"type":"Slider","value":2}]},
      {"name":"LoadingDesc","components":[{"type":"Text","text":"正在初始化","fontSize":20,"color":[1,0,0]}]}]}]})";
  });
  ASSERT_TRUE(SceneManager::Get().LoadSceneNow("Any"));
  auto* slider = GameObject::Find("Screen/LoadingBar")->GetComponent<Slider>();
  auto* text = GameObject::Find("Screen/LoadingDesc")->GetComponent<Text>();
  EXPECT_FLOAT_EQ(slider->Value(), 1.0f);  // clamped
  EXPECT_EQ(text->GetText(), "正在初始化");
  EXPECT_EQ(text->FontSize(), 20);
  EXPECT_EQ(text->GetColor(), (Color{1, 0, 0, 1}));
}

}  // namespace
}  // namespace nuvo
