// The value types and transforms from scripts: one case table per family (tests/engine/lua/scripts),
// and the binding's operator errors.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/module_list.h"
#include "engine/core/transform.h"
#include "engine/lua/lua_env.h"
#include "engine/lua/lua_error.h"
#include "engine/lua/register_lua.h"
#include "tests/engine/core/engine_fixture.h"

namespace nuvo {
namespace {

std::string ReadScript(const std::string& name) {
  std::ifstream in(std::string(HOLDFASTS_SOURCE_DIR) + "/tests/engine/lua/scripts/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class MathTypesTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ModuleList{LuaModule()}.RegisterScriptTypes();
    env = std::make_unique<LuaEnv>();
    env->DoString(ReadScript("cases.lua"), "cases.lua");
  }
  void TearDown() override {
    SceneManager::Get().Reset();
    env.reset();
    EngineTest::TearDown();
  }
  // Runs a case table; its failures, one a line (empty when all hold).
  std::string Failures(const std::string& script) { return env->DoString(ReadScript(script), script).front().AsString(); }
  std::string ErrorOf(const std::string& chunk) {
    try {
      env->DoString(chunk);
    } catch (const LuaError& e) {
      return e.what();
    }
    return "(no error)";
  }

  std::unique_ptr<LuaEnv> env;
};

TEST_F(MathTypesTest, CaseTables) {
  for (const char* script : {"vector_cases.lua", "quaternion_cases.lua", "matrix_cases.lua", "transform_cases.lua"})
    EXPECT_EQ(Failures(script), "") << script;
}

// Operands that fit no overload name the class and the operator; values cross as copies.
TEST_F(MathTypesTest, OperatorErrorsAndCopies) {
  EXPECT_NE(ErrorOf("return Vector3(1, 2, 3) * 'x'").find("Vector3.__mul expects (Vector3, number) or (number, Vector3) but got (Vector3, string)"),
            std::string::npos);
  EXPECT_NE(ErrorOf("return Quaternion.identity * Vector2(1, 2)").find("Quaternion.__mul expects"), std::string::npos);
  EXPECT_NE(ErrorOf("return Vector3.Cross(Vector3.zero)").find("Vector3.Cross expects (Vector3, Vector3) but got (Vector3)"),
            std::string::npos);

  // A field read gives a copy: changing it leaves the transform alone until assigned back.
  Transform* t = GameObject::Create("T")->GetTransform();
  env->Global().Set("t", t);
  env->DoString("local p = t.localPosition; p.x = 5");
  EXPECT_EQ(t->localPosition.x, 0);
  env->DoString("local p = t.localPosition; p.x = 5; t.localPosition = p");
  EXPECT_EQ(t->localPosition.x, 5);
}

}  // namespace
}  // namespace nuvo
