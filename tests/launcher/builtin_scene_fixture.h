#pragma once
// Fixture for tests that use the shipped built-in scenes: a clean engine, the component types the
// scenes name, and a stand-in for the launcher component (another component's job, not tested here).

#include <fstream>
#include <sstream>
#include <string>

#include "app/host_modules.h"
#include "engine/assets/resources.h"
#include "engine/core/behaviour.h"
#include "engine/core/component_types.h"
#include "framework/update_config.h"
#include "tests/engine/core/engine_fixture.h"

namespace holdfasts::testing {

// Stands in for the launcher: the scene "Launch" only needs the type name to exist.
class StubLaunch : public nuvo::Behaviour {};
// Stands in for the Lua-scripted component of the login scene (its script needs a Lua host).
class StubLuaBehaviour : public nuvo::Behaviour {
 public:
  std::string luaScriptPath;
};

// Stands in for the log capture of the login scene (it would write into the writable data folder).
class StubOutLog : public nuvo::Behaviour {};

class BuiltinSceneTest : public nuvo::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The runner's document types, then the stand-ins in place of four of them.
    holdfasts::HostModules(update).RegisterDocumentTypes();
    nuvo::ComponentTypes::Register<StubLaunch>("Launch");
    nuvo::ComponentTypes::Register<StubLuaBehaviour>(
        "LuaBehaviour", [](StubLuaBehaviour& b, const nlohmann::json& f, const nuvo::ObjectResolver&) {
          b.luaScriptPath = f.value("luaScriptPath", "");
        });
    nuvo::ComponentTypes::Register<StubOutLog>("OutLog");
    // The login scene's hub (the platform services' component) needs no more than its type name here.
    nuvo::ComponentTypes::Register<nuvo::Behaviour>("PlatformWrapper");
    for (const char* name : {"SplashScene", "Launch", "LogInScene"}) scenes[name] = ReadScene(name);
    // The scenes' files (the splash clip) are found under the shipped built-in resources.
    nuvo::Resources::SetRoot(HOLDFASTS_SOURCE_DIR "/app/resources");
  }
  void TearDown() override {
    nuvo::Resources::SetRoot({});
    EngineTest::TearDown();
  }

  static std::string ReadScene(const std::string& name) {
    std::ifstream in(std::string(HOLDFASTS_SOURCE_DIR) + "/app/resources/Scenes/" + name + ".scene.json",
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // What the launcher's registration hands a Launch (the stub registered over it needs none).
  nuvo::UpdateConfig update;

  int ErrorLines() const { return CountLines(nuvo::LogType::Error) + CountLines(nuvo::LogType::Exception); }
};

}  // namespace holdfasts::testing
