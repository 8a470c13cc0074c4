#include <gtest/gtest.h>

#include "engine/core/component_dispatcher.h"
#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/scene_manager.h"
#include "framework/game_utility.h"

namespace {

class Manager : public nuvo::Component {};

class GetInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nuvo::Log::SetConsole(false);
    nuvo::SceneManager::Get().SetSceneSource([](const std::string& name) -> std::optional<std::string> {
      if (name == "Next") return R"({"objects":[]})";
      return std::nullopt;
    });
  }
  void TearDown() override {
    nuvo::SceneManager::Get().Reset();
    nuvo::RoutineScheduler::Get().StopAll();
    nuvo::ComponentDispatcher::Get().FlushDestroyed();
    nuvo::Log::SetConsole(true);
  }
  bool Survives(const Manager* m) {
    return m->GetGameObject()->GetScene() == &nuvo::SceneManager::Get().PersistentScene();
  }
  nuvo::Ref<Manager> slot;
};

}  // namespace

// No component anywhere: a new object of the given name is created and marked to survive scene loads.
TEST_F(GetInstanceTest, CreatesAndMarks) {
  Manager* m = GameUtility::GetInstance(slot, "_ResourceManager");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetGameObject()->Name(), "_ResourceManager");
  EXPECT_TRUE(Survives(m));
  EXPECT_EQ(slot.Get(), m);
  // The live slot is returned as it is, with no second object.
  EXPECT_EQ(GameUtility::GetInstance(slot, "_ResourceManager"), m);
  EXPECT_EQ(nuvo::SceneManager::Get().FindObjectsOfType<Manager>().size(), 1u);
  nuvo::SceneManager::Get().LoadScene("Next");
  nuvo::FrameLoop::RunFrame();
  EXPECT_EQ(GameUtility::GetInstance(slot, "_ResourceManager"), m);
}

// With the flag false the created object stays in the active scene and goes with the next load.
TEST_F(GetInstanceTest, CreatesWithoutMarking) {
  Manager* m = GameUtility::GetInstance(slot, "_Local", false);
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(Survives(m));
  nuvo::SceneManager::Get().LoadScene("Next");
  nuvo::FrameLoop::RunFrame();
  EXPECT_FALSE(slot);
}

// A component already in the loaded scenes fills the slot and is not marked to survive.
TEST_F(GetInstanceTest, FindsExistingWithoutMarking) {
  nuvo::GameObject* holder = nuvo::GameObject::Create("SceneHolder");
  Manager* existing = holder->AddComponent<Manager>();
  Manager* got = GameUtility::GetInstance(slot, "_WWWManager");
  EXPECT_EQ(got, existing);
  EXPECT_EQ(slot.Get(), existing);
  EXPECT_FALSE(Survives(got));
  EXPECT_EQ(nuvo::GameObject::Find("_WWWManager"), nullptr);
}

// Once the managed component is destroyed, the next use creates a fresh object and component.
TEST_F(GetInstanceTest, DestroyedGivesFresh) {
  Manager* first = GameUtility::GetInstance(slot, "_LumoManager");
  nuvo::Destroy(first->GetGameObject());
  nuvo::FrameLoop::RunFrame();
  EXPECT_FALSE(slot);
  Manager* second = GameUtility::GetInstance(slot, "_LumoManager");
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(slot);
  EXPECT_EQ(nuvo::SceneManager::Get().FindObjectsOfType<Manager>().size(), 1u);
  EXPECT_EQ(nuvo::GameObject::Find("_LumoManager"), second->GetGameObject());
  EXPECT_TRUE(Survives(second));
}
