/*
 * Drives the capture component from Lua chunks against a fake screen read-back, so no renderer is
 * needed. The fixture registers the script types, then builds an environment holding the data
 * folder and a camera as globals. The test starts immediate and deferred captures in one chunk,
 * runs the frames the deferred ones need, and checks both the Lua values and the written files.
 */
#include <gtest/gtest.h>

#include <memory>

#include "capture/register_capture.h"
#include "capture/screen_capture.h"
#include "engine/assets/register_assets.h"
#include "engine/core/game_object.h"
#include "engine/core/module_list.h"
#include "engine/lua/lua_env.h"
#include "engine/lua/register_lua.h"
#include "engine/render/camera.h"
#include "engine/render/register_render.h"
#include "tests/capture/capture_fixture.h"
#include "tests/support/lua_chunks.h"

namespace {

using holdfasts::test::EvalChunk;

class ScreenCaptureLuaTest : public holdfasts::testing::CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    nuvo::PixelSource::Install(&screen);
    const nuvo::ModuleList modules{nuvo::LuaModule(), nuvo::RenderModule(), nuvo::AssetsModule(), CaptureModule()};
    modules.RegisterDocumentTypes();
    modules.RegisterScriptTypes();
    env = std::make_unique<nuvo::LuaEnv>();
    env->Global().Set("DATA", data.Path().string());
    env->Global().Set("cam", nuvo::GameObject::Create("Camera")->AddComponent<nuvo::Camera>());
    nuvo::Screen::SetSize(320, 180);
  }
  void TearDown() override {
    // Destroyed here rather than with the fixture's members, which would outlive the engine
    // teardown below.
    env.reset();
    nuvo::PixelSource::Install(nullptr);
    CaptureTest::TearDown();
  }

  holdfasts::testing::FakeScreen screen;
  std::unique_ptr<nuvo::LuaEnv> env;
};

// Scripts add the component by its type name and reach its four operations and its counter.
TEST_F(ScreenCaptureLuaTest, ScriptsCaptureThroughTheComponent) {
  // Only `go` is local: the other names are globals, so the later chunks can read them.
  EvalChunk(*env, R"(
    local go = GameObject.Create("ScreenCaput")
    cap = go:AddComponent("ScreenCapture")
    cap:SaveScreenshot(CaptureMethod.ReadPixels_Synch, DATA .. "/shot.png")
    cap:SaveCameraTextureInShare(DATA .. "/share.png", cam)
    cap:SaveCameraTexture(cam, function(name, folder) photo = {name, folder} end)
    none = cap:GetScreenshot(CaptureMethod.ReadPixels_Asynch)
    tex = cap:GetScreenshot(5)
  )");
  EXPECT_EQ(EvalChunk(*env, "return none == nil").As<bool>(), true);
  EXPECT_EQ(EvalChunk(*env, "return tex:Width()").As<int>(), 320);
  // Compared with the C++ static, not a fixed number, because the count carries over between tests
  // in one process.
  EXPECT_EQ(EvalChunk(*env, "return ScreenCapture.tempFileCount").As<int>(), ScreenCapture::tempFileCount);
  EXPECT_EQ(holdfasts::testing::ReadImageFile(Data("shot.png")).kind, "PNG");
  // The first frame takes the deferred pictures, the second writes them.
  RunFrames(2);
  // Share copies are 800 wide whatever the screen, so 320 × 180 is scaled up.
  EXPECT_EQ(holdfasts::testing::ReadImageFile(Data("share.png")).width, 800);
  EXPECT_EQ(EvalChunk(*env, "return photo[2]").As<std::string>(), data.Path().string());
  EXPECT_TRUE(std::filesystem::exists(data / EvalChunk(*env, "return photo[1]").As<std::string>()));
  EXPECT_EQ(ErrorLines(), 0);
  // Globals keep their objects reachable, so they are cleared before collecting.
  EvalChunk(*env, "cap = nil; tex = nil; collectgarbage()");
}

}  // namespace
