/*
 * Drives engine types from Lua and checks the effects from both sides: chunks create objects, add
 * components and attach listeners, while C++ looks up the same objects and reads script results
 * back through Eval. Each test gets a fresh LuaEnv, created once the modules have registered their
 * types. Script globals carry state from one chunk to the next within a test.
 */
#include <gtest/gtest.h>

#include "engine/core/frame_loop.h"
#include "engine/core/game_object.h"
#include "engine/core/module_list.h"
#include "engine/lua/lua_env.h"
#include "engine/lua/register_lua.h"
#include "engine/render/register_render.h"
#include "engine/ui/button.h"
#include "engine/ui/register_ui.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "tests/engine/core/engine_fixture.h"

namespace nuvo {
namespace {

class EngineTypesTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    const ModuleList modules{LuaModule(), RenderModule(), UiModule()};
    modules.RegisterDocumentTypes();
    modules.RegisterScriptTypes();
    env = std::make_unique<LuaEnv>();
  }
  // Scene objects go before the environment, because their controls may still hold Lua listeners,
  // which count as host references to it.
  void TearDown() override {
    SceneManager::Get().Reset();
    env.reset();
    EngineTest::TearDown();
  }
  // The chunk must return at least one value, since front() on an empty result list is undefined;
  // further results are dropped.
  LuaValue Eval(const std::string& chunk) { return env->DoString(chunk).front(); }

  std::unique_ptr<LuaEnv> env;
};

// Scripts make scene objects, add components by type name and find them again as their own class.
TEST_F(EngineTypesTest, SceneObjectsAndComponents) {
  // label is deliberately not local: it outlives this chunk, so later ones can compare against it.
  env->DoString(
      "local root = GameObject.Create('Canvas')\n"
      "local child = GameObject.Create('Title', root)\n"
      "label = child:AddComponent('Text')\n"
      "label:SetText('hello')\n"
      "Log.Info('made ' .. child:Path())");
  GameObject* title = GameObject::Find("Canvas/Title");
  ASSERT_NE(title, nullptr);
  ASSERT_NE(title->GetComponent<Text>(), nullptr);
  EXPECT_EQ(title->GetComponent<Text>()->GetText(), "hello");
  EXPECT_TRUE(Eval("return GameObject.Find('Canvas/Title'):GetComponent('Text') == label").AsBoolean());
  EXPECT_TRUE(Eval("return GameObject.Find('Canvas'):GetComponent('Behaviour') == nil").AsBoolean());
  EXPECT_EQ(Eval("return label:GetGameObject():Name()").AsString(), "Title");
  EXPECT_EQ(lines.back().second, "made Canvas/Title");
  // Stays empty if nothing is thrown, so the search below then fails the test.
  std::string error;
  try {
    env->DoString("GameObject.Find('Canvas'):AddComponent('NoSuchType')");
  } catch (const LuaError& e) {
    error = e.what();
  }
  EXPECT_NE(error.find("GameObject.AddComponent: no component type called 'NoSuchType'"), std::string::npos) << error;
}

// A control's event takes script listeners; the control's destruction releases them and makes
// the event read as destroyed.
TEST_F(EngineTypesTest, ControlEventsTakeScriptListeners) {
  auto* object = GameObject::Create("Panel");
  auto* button = object->AddComponent<Button>();
  auto* slider = object->AddComponent<Slider>();
  env->Global().Set("button", button);
  env->Global().Set("slider", slider);
  env->DoString(
      "clicks = 0 button.onClick:AddListener(function() clicks = clicks + 1 end)\n"
      "slider.onValueChanged:AddListener(function(v) last = v end)\n"
      "event = button.onClick");
  EXPECT_TRUE(button->Click());
  slider->SetValue(0.5f);
  EXPECT_EQ(Eval("return clicks").AsInteger(), 1);
  EXPECT_DOUBLE_EQ(Eval("return last").AsNumber(), 0.5);
  EXPECT_TRUE(Eval("return button.onClick == event").AsBoolean());
  // One reference per listener function; the globals button, slider and event add none.
  EXPECT_EQ(env->HeldReferences(), 2);
  EXPECT_THROW(env->Dispose(), LuaError);

  // Destroy alone releases nothing yet: the listeners go when the frame ends, so the count drops
  // from 2 to 0 only after RunFrame.
  Destroy(object);
  FrameLoop::RunFrame();  // destruction at the end of the frame
  EXPECT_EQ(env->HeldReferences(), 0);
  EXPECT_TRUE(Eval("return IsNull(event)").AsBoolean());
  EXPECT_THROW(env->DoString("event:AddListener(function() end)"), LuaError);
  // Accepted now that no references are held, unlike the attempt above.
  env->Dispose();
}

// Records and waits made by scripts; the frame clock and the application read through statics.
TEST_F(EngineTypesTest, ValuesAndStatics) {
  // Alpha is left out and defaults to 1, so g + a is 0.5 + 1 = 1.5.
  EXPECT_EQ(Eval("local c = Color(1, 0.5, 0) return c.g + c.a").AsNumber(), 1.5);
  EXPECT_DOUBLE_EQ(Eval("return Seconds(2).value").AsNumber(), 2.0);
  FrameLoop::RunFrame();
  EXPECT_EQ(Eval("return Time.FrameCount()").AsInteger(), Time::FrameCount());
  EXPECT_EQ(Eval("return Application.PlatformName(Application.Platform())").AsString(),
            Application::PlatformName(Application::Platform()));
  EXPECT_EQ(Eval("return RuntimePlatform.Android").AsInteger(), static_cast<int>(RuntimePlatform::Android));
}

}  // namespace
}  // namespace nuvo
