#pragma once
// Host classes the binding tests register for scripts, and a fixture with a fresh environment.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/lua/lua_env.h"
#include "tests/support/lua_chunks.h"

namespace nuvo::testing {

enum class Mode { Off = 0, On = 1, Auto = 7 };

// A plain host class: methods, overloads, read property, fields, statics.
class Counter {
 public:
  int value = 0;
  std::string label = "counter";
  float scale = 1.5f;

  int Add(int n) { return value += n; }
  double AddNumber(double n) { return value += static_cast<int>(n); }
  int Get() const { return value; }
  std::string Describe(const std::string& prefix) const { return prefix + label; }
  void Fail(const std::string& why) { throw std::runtime_error(why); }
  Mode ModeOf(Mode m) const { return m; }

  static int Twice(int n) { return 2 * n; }
  static int created;
  static bool enabled;
};

// The two forms of a file listing: (folder, extensions, exclude) and (folder, pattern).
struct Files {
  static std::vector<std::string> GetSpecifyFilesInFolder(const std::string& folder, const std::vector<std::string>& extensions, bool exclude);
  static std::vector<std::string> GetSpecifyFilesInFolder(const std::string& folder, const std::string& pattern);
  static std::vector<std::uint8_t> Bytes(const std::vector<std::uint8_t>& in);
  static std::size_t CountBytes(const std::vector<std::uint8_t>& in) { return in.size(); }
};

// A record passed by value.
struct Version {
  std::string version = "1.0.0";
  int code = 4;
};

// Engine objects: a base and a derived class, reached by pointer.
class Node : public Object {
 public:
  explicit Node(std::string name = "node") : Object(std::move(name)) {}
  Node* Self() { return this; }
  Node* Other() const { return other; }
  std::string NameOf(Node* node) const { return node->Name(); }
  bool Same(Node& node) const { return &node == this; }
  void Keep(Ref<Node> node) { kept = node; }
  std::string KeptName() const { return kept ? kept->Name() : std::string("empty"); }
  Node* other = nullptr;
  Ref<Node> kept;
};

class SpecialNode : public Node {
 public:
  SpecialNode() : Node("special") {}
  int Power() const { return 9000; }
};

// A host object that keeps script callbacks, as the platform hub and the UI do.
class Button {
 public:
  void AddListener(std::function<void(std::string)> listener) { listeners.push_back(std::move(listener)); }
  void SetCombiner(std::function<double(double, double)> f) { combiner = std::move(f); }
  void Click(const std::string& text) {
    for (auto& l : listeners) l(text);
  }
  // Calls the script back while the script's own call is still running.
  std::string ClickNow(std::function<std::string(int)> f) { return "got " + f(7); }
  void Clear() {
    listeners.clear();
    combiner = nullptr;
  }
  std::vector<std::function<void(std::string)>> listeners;
  std::function<double(double, double)> combiner;
};

// Registers the classes above once per process.
void RegisterTestClasses();

class LuaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestClasses();
    Log::SetConsole(false);
    receiver_ = Log::AddReceiver([this](const std::string& text, const std::string&, LogType type) {
      lines.push_back({type, text});
    });
    env = std::make_unique<LuaEnv>();
  }
  void TearDown() override {
    env.reset();
    Log::RemoveReceiver(receiver_);
    Log::SetConsole(true);
  }

  // A fresh environment in place of the fixture's, for a test that registers a class of its own
  // (registrations come before an environment opens).
  void ReopenEnvironment() {
    env.reset();
    env = std::make_unique<LuaEnv>();
  }

  // The chunk's first result (nil when none).
  LuaValue Eval(const std::string& chunk) { return holdfasts::test::EvalChunk(*env, chunk); }
  // The message of the script error the chunk raises (fails the test when it raises none).
  std::string ErrorOf(const std::string& chunk) { return holdfasts::test::ScriptErrorOf(*env, chunk); }

  std::unique_ptr<LuaEnv> env;
  std::vector<std::pair<LogType, std::string>> lines;

 private:
  int receiver_ = 0;
};

}  // namespace nuvo::testing
