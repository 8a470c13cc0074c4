#include <gtest/gtest.h>

#include "engine/core/module_list.h"
#include "engine/lua/lua_env.h"
#include "engine/lua/register_lua.h"
#include "engine/render/register_render.h"
#include "engine/render/screen.h"
#include "engine/ui/register_ui.h"

namespace nuvo {
namespace {

// Scripts read the running screen's size, as it is now (a window's resize changes it).
TEST(ScreenLua, ScriptsReadTheScreenSize) {
  ModuleList{LuaModule(), RenderModule(), UiModule()}.RegisterScriptTypes();
  LuaEnv env;
  Screen::SetSize(640, 360);
  EXPECT_EQ(env.DoString("return Screen.width").front().AsNumber(), 640);
  Screen::SetSize(800, 450);
  EXPECT_EQ(env.DoString("return Screen.height").front().AsNumber(), 450);
  Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight);
}

}  // namespace
}  // namespace nuvo
