#pragma once
// Shared fixture of the Lua host tests: a clean engine (see engine_fixture.h), every script class
// registered, patching on, a temporary folder holding the built-in resources and the scripts
// asset bundles the tests build, and helpers to read globals and log lines.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_bundle_writer.h"
#include "engine/assets/resources.h"
#include "engine/core/frame_loop.h"
#include "engine/lua/lua_env.h"
#include "engine/lua/lua_value.h"
#include "framework/game_config.h"
#include "framework/resource_manager.h"
#include "luahost/lua_behaviour.h"
#include "luahost/luahost_component_types.h"
#include "luahost/lumo_manager.h"
#include "luahost/script_api.h"
#include "tests/engine/core/engine_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/lua_chunks.h"

namespace luahost_test {

using Zel_Framework::GameConfig;
using Zel_Framework::LumoManager;
using Zel_Framework::ResourceManager;

class LuaHostTest : public nuvo::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterScriptApi();
    RegisterLuaHostComponentTypes();
    GameConfig::EnablePatch = true;
    LuaBehaviour::lastGCTime = 0;
    nuvo::Resources::SetRoot(dir / "builtin");
  }
  void TearDown() override {
    nuvo::SceneManager::Get().Reset();  // destroys the components, then the managers
    nuvo::RoutineScheduler::Get().StopAll();
    nuvo::ComponentDispatcher::Get().FlushDestroyed();
    GameConfig::EnablePatch = true;
    LuaBehaviour::lastGCTime = 0;
    nuvo::Resources::SetRoot({});
    EngineTest::TearDown();
  }

  static LumoManager* Lumo() { return LumoManager::Instance(); }
  static nuvo::LuaEnv& Env() { return *Lumo()->GetLuaEnv(); }

  // The scripts asset bundle holding these scripts (resolved name -> text), built into the
  // temporary folder and put into the resource manager as the launcher does.
  void AddScriptsBundle(const std::map<std::string, std::string>& scripts) {
    nuvo::AssetBundleWriter writer(LumoManager::LuaScriptsBundleName());
    for (const auto& [name, text] : scripts)
      EXPECT_TRUE(writer.AddTextAsset(LumoManager::BundleAssetPath(name), text)) << writer.Error();
    const std::filesystem::path file = dir / ("bundles/scripts" + std::to_string(++bundles_) + ".assetbundle");
    std::filesystem::create_directories(file.parent_path());
    std::string error;
    ASSERT_TRUE(writer.WriteToFile(file, &error)) << error;
    auto bundle = nuvo::AssetBundle::LoadFromFile(file);
    ASSERT_NE(bundle, nullptr);
    ResourceManager::Instance()->AddAssetBundle(std::move(bundle));
  }
  void RemoveScriptsBundle() { ResourceManager::Instance()->DeleteAssetBundle(LumoManager::LuaScriptsBundleName()); }

  // A script among the built-in resources (resolved name, e.g. "Lumo/HotfixMain.lua.txt").
  void AddBuiltInScript(const std::string& resolvedName, const std::string& text) {
    dir.WriteFile("builtin/GameScripts/" + resolvedName, text);
  }

  // The value of a chunk run in the current environment.
  nuvo::LuaValue Eval(const std::string& chunk) { return holdfasts::test::EvalChunk(Env(), chunk); }
  nuvo::LuaValue Global(const std::string& name) { return Env().Global().RawGet(name); }

  std::vector<std::string> Lines(nuvo::LogType type) const {
    std::vector<std::string> out;
    for (const auto& [t, text] : lines)
      if (t == type) out.push_back(text);
    return out;
  }
  // Error and exception lines: what the host reports as failures.
  std::vector<std::string> Failures() const {
    std::vector<std::string> out = Lines(nuvo::LogType::Error);
    for (const std::string& l : Lines(nuvo::LogType::Exception)) out.push_back(l);
    return out;
  }
  int CountInfo(const std::string& text) const {
    int n = 0;
    for (const auto& [t, line] : lines) n += t == nuvo::LogType::Log && line == text ? 1 : 0;
    return n;
  }

  static void Frames(int n) {
    for (int i = 0; i < n; ++i) nuvo::FrameLoop::RunFrame();
  }

  holdfasts::test::TempDir dir{"luahost"};

 private:
  int bundles_ = 0;
};

}  // namespace luahost_test
