#include <algorithm>
#include <stdexcept>

#include "engine/core/component_types.h"
#include "engine/core/traced_error.h"

#include "engine/core/behaviour.h"
#include "engine/core/frame_loop.h"
#include "engine/core/game_object.h"
#include "tests/engine/core/engine_fixture.h"

namespace nuvo {
namespace {

using testing::EngineTest;

std::vector<std::string>* g_calls = nullptr;

// Records every callback as "<object>.<callback>".
class Recorder : public Behaviour {
 public:
  void Note(const char* what) {
    if (g_calls) g_calls->push_back(GetGameObject()->Name() + "." + what);
  }
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }
};

class Thrower : public Behaviour {
 public:
  void Update() override { throw std::runtime_error("update failed"); }
};

// A failure that knows where it was raised, as a script error does.
class ScriptLikeError : public std::runtime_error, public TracedError {
 public:
  ScriptLikeError() : std::runtime_error("chunk:3: boom") {}
  const std::string& Trace() const noexcept override { return trace_; }

 private:
  std::string trace_ = "stack traceback:\n\tchunk:3: in function 'Update'";
};

class TracedThrower : public Behaviour {
 public:
  void Start() override { throw ScriptLikeError(); }
};

class LifecycleTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_calls = &calls;
  }
  void TearDown() override {
    EngineTest::TearDown();
    g_calls = nullptr;
  }
  std::vector<std::string> calls;
};

// Created → enabled → started → updated, in that order; Start runs once, before the first Update.
TEST_F(LifecycleTest, CallbackOrderFromCreationToDestruction) {
  GameObject* go = GameObject::Create("a");
  go->AddComponent<Recorder>();
  EXPECT_EQ(calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
  FrameLoop::RunFrame();
  FrameLoop::RunFrame();
  EXPECT_EQ(calls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.Update"}));

  calls.clear();
  go->SetActive(false);
  FrameLoop::RunFrame();
  go->SetActive(true);
  Destroy(go);
  EXPECT_EQ(calls, (std::vector<std::string>{"a.OnDisable", "a.OnEnable"}));
  Ref<GameObject> ref(go);
  FrameLoop::RunFrame();  // destruction is deferred to the end of the frame
  EXPECT_EQ(calls, (std::vector<std::string>{"a.OnDisable", "a.OnEnable", "a.Update", "a.OnDisable", "a.OnDestroy"}));
  EXPECT_FALSE(ref);
}

// An object whose destruction is still pending when its scene is torn down is simply gone: flushing
// the queue afterwards touches nothing (it once read the deleted object).
TEST_F(LifecycleTest, PendingDestructionOfATornDownSceneIsDropped) {
  GameObject* go = GameObject::Create("a");
  go->AddComponent<Recorder>();
  GameObject* other = GameObject::Create("b");
  Destroy(go);
  Destroy(other->AddComponent<Recorder>());
  SceneManager::Get().Reset();
  calls.clear();
  ComponentDispatcher::Get().FlushDestroyed();
  EXPECT_TRUE(calls.empty());
}

// An object created inactive is awoken only when it first becomes active.
TEST_F(LifecycleTest, InactiveObjectsAwakeOnActivation) {
  GameObject* parent = GameObject::Create("p");
  parent->SetActive(false);
  GameObject* child = GameObject::Create("c", parent);
  child->AddComponent<Recorder>();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(parent->FindChild("c"), child);
  EXPECT_FALSE(child->ActiveInHierarchy());
  parent->SetActive(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
}

// A callback that throws is logged as one exception line and every other component still runs.
TEST_F(LifecycleTest, FailingCallbackIsLoggedAndOthersRun) {
  GameObject::Create("bad")->AddComponent<Thrower>();
  GameObject::Create("good")->AddComponent<Recorder>();
  FrameLoop::RunFrame();
  FrameLoop::RunFrame();
  EXPECT_EQ(CountLines(LogType::Exception), 2);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "good.Update"), 2);
}

// A failure carrying its own trace is logged with that trace and the callback it came from.
TEST_F(LifecycleTest, FailureTraceIsLogged) {
  std::string trace;
  const int id = Log::AddReceiver([&](const std::string&, const std::string& t, LogType type) {
    if (type == LogType::Exception) trace = t;
  });
  GameObject::Create("scripted")->AddComponent<TracedThrower>();
  FrameLoop::RunFrame();
  Log::RemoveReceiver(id);
  EXPECT_EQ(trace, "stack traceback:\n\tchunk:3: in function 'Update'\nStart of a component on 'scripted'");
}

// Pause and resume reach every awake component.
TEST_F(LifecycleTest, PauseHookReachesComponents) {
  GameObject::Create("a")->AddComponent<Recorder>();
  Application::SetPaused(true);
  Application::SetPaused(false);
  EXPECT_EQ(calls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Pause", "a.Resume"}));
}

// Children are found by name and by slash-separated path; re-parenting keeps them alive.
TEST_F(LifecycleTest, HierarchyLookups) {
  GameObject* root = GameObject::Create("root");
  GameObject* panel = GameObject::Create("Panel", root);
  GameObject* title = GameObject::Create("Title", panel);
  EXPECT_EQ(root->FindChild("Panel"), panel);
  EXPECT_EQ(root->FindChild("Title"), nullptr);
  EXPECT_EQ(root->FindDescendant("Panel/Title"), title);
  EXPECT_EQ(root->FindDescendant("Panel/Nope"), nullptr);
  EXPECT_EQ(GameObject::Find("root/Panel/Title"), title);
  EXPECT_EQ(GameObject::Find("Title"), title);
  title->SetParent(nullptr);
  EXPECT_EQ(title->Parent(), nullptr);
  EXPECT_EQ(root->FindDescendant("Panel/Title"), nullptr);
  EXPECT_EQ(title->Path(), "Title");
}

// Loading a scene replaces the loaded scene's objects; objects marked to survive stay.
TEST_F(LifecycleTest, SceneLoadKeepsSurvivors) {
  ComponentTypes::Register<Recorder>("Recorder");
  scenes["One"] = R"({"objects":[{"name":"first","components":[{"type":"Recorder"}]}]})";
  scenes["Two"] = R"({"objects":[{"name":"second","components":[{"type":"Recorder"}],
                      "children":[{"name":"child","active":false}]}]})";
  ASSERT_TRUE(SceneManager::Get().LoadSceneNow("One"));
  GameObject* keeper = GameObject::Create("keeper");
  keeper->AddComponent<Recorder>();
  DontDestroyOnLoad(keeper);
  Ref<GameObject> first(GameObject::Find("first"));
  ASSERT_TRUE(first);

  calls.clear();
  SceneManager::Get().LoadScene("Two");
  EXPECT_TRUE(first);  // the load happens at the end of the frame
  FrameLoop::RunFrame();
  EXPECT_FALSE(first);
  EXPECT_NE(GameObject::Find("keeper"), nullptr);
  GameObject* second = GameObject::Find("second");
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(second->FindChild("child")->ActiveSelf());
  EXPECT_EQ(SceneManager::Get().ActiveScene().Name(), "Two");
  EXPECT_EQ(SceneManager::Get().FindObjectsOfType<Recorder>().size(), 2u);
  const std::vector<std::string> expected{"first.Start", "keeper.Start", "first.Update", "keeper.Update",
                                          "first.OnDisable", "first.OnDestroy", "second.Awake", "second.OnEnable"};
  EXPECT_EQ(calls, expected);
}

// An unknown or malformed scene logs an error and leaves the loaded scene as it was.
TEST_F(LifecycleTest, BadSceneChangesNothing) {
  scenes["One"] = R"({"objects":[{"name":"first"}]})";
  scenes["Broken"] = R"({"objects":[{"name":"x","components":[{"type":"NoSuchType"}]}]})";
  scenes["NotJson"] = "{";
  ASSERT_TRUE(SceneManager::Get().LoadSceneNow("One"));
  EXPECT_FALSE(SceneManager::Get().LoadSceneNow("Missing"));
  EXPECT_FALSE(SceneManager::Get().LoadSceneNow("Broken"));
  EXPECT_FALSE(SceneManager::Get().LoadSceneNow("NotJson"));
  EXPECT_EQ(CountLines(LogType::Error), 3);
  EXPECT_NE(GameObject::Find("first"), nullptr);
}

}  // namespace
}  // namespace nuvo

namespace nuvo {
namespace {

class Idle : public Behaviour {};

Routine Forever() {
  for (;;) co_await NextFrame{};
}

// A process that exits with objects and routines still alive tears them down cleanly
// (the dispatcher and the scheduler outlive the scenes).
TEST(EngineExit, ObjectsAliveAtExitAreTornDownCleanly) {
  EXPECT_EXIT(
      {
        auto* idle = GameObject::Create("left-behind")->AddComponent<Idle>();
        idle->StartRoutine(Forever());
        DontDestroyOnLoad(GameObject::Create("survivor"));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace nuvo
