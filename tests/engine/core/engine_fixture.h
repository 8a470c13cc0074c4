#pragma once
// Shared fixture of the engine tests: a clean engine, a fixed frame step, recorded log lines, and a
// host configuration of the test's own (the defaults until the test changes them).

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/component_dispatcher.h"
#include "engine/core/host_context.h"
#include "engine/core/log.h"
#include "engine/core/native_messages.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"

namespace nuvo::testing {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetConsole(false);
    receiver_ = Log::AddReceiver([this](const std::string& text, const std::string&, LogType type) {
      lines.push_back({type, text});
    });
    Time::Reset();
    Time::SetFixedStep(0.1);
    Application::ResetQuit();
    SceneManager::Get().SetSceneSource([this](const std::string& name) -> std::optional<std::string> {
      auto it = scenes.find(name);
      if (it == scenes.end()) return std::nullopt;
      return it->second;
    });
  }
  void TearDown() override {
    SceneManager::Get().Reset();
    RoutineScheduler::Get().StopAll();
    ComponentDispatcher::Get().FlushDestroyed();
    NativeMessages::Clear();
    Log::RemoveReceiver(receiver_);
    Log::SetConsole(true);
  }
  int CountLines(LogType type) const {
    int n = 0;
    for (const auto& l : lines) n += l.first == type ? 1 : 0;
    return n;
  }

  // Installed for the test's lifetime: folders, platform, network and patch switch that a test sets
  // (directly or through the views such as Application::SetWritableDataPath) end with the test.
  HostContext context;
  HostContext::Use useContext{context};
  std::map<std::string, std::string> scenes;
  std::vector<std::pair<LogType, std::string>> lines;

 private:
  int receiver_ = 0;
};

}  // namespace nuvo::testing
