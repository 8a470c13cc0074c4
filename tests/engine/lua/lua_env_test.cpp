#include <gtest/gtest.h>

#include <map>

#include "engine/lua/lua_class.h"
#include "engine/lua/lua_env.h"
#include "tests/engine/lua/lua_test_classes.h"

namespace nuvo::testing {
namespace {

using EnvTest = LuaTest;

std::optional<std::vector<std::uint8_t>> Bytes(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// A chunk's results come back typed; globals set by the host are seen by scripts and back.
TEST_F(EnvTest, ChunkResultsAndGlobals) {
  auto results = env->DoString("return 1, 2.5, 'x', true, nil, {}");
  ASSERT_EQ(results.size(), 6u);
  EXPECT_EQ(results[0].AsInteger(), 1);
  EXPECT_DOUBLE_EQ(results[1].AsNumber(), 2.5);
  EXPECT_EQ(results[2].AsString(), "x");
  EXPECT_TRUE(results[3].AsBoolean());
  EXPECT_TRUE(results[4].IsNil());
  EXPECT_TRUE(results[5].IsTable());
  env->Global().Set("CUR_APP_VERSION", std::string("1.2\"3\n'"));
  EXPECT_EQ(Eval("return CUR_APP_VERSION").AsString(), "1.2\"3\n'");
  env->DoString("_G.LOCAL_VERSION =4");
  EXPECT_EQ(env->Global().Get<int>("LOCAL_VERSION"), 4);
}

// Syntax errors and run-time errors are host failures with the message; run-time ones add a traceback.
TEST_F(EnvTest, FailuresOfChunks) {
  try {
    env->DoString("local x = = 1", "chunk");
    FAIL() << "no failure";
  } catch (const LuaError& e) {
    EXPECT_NE(std::string(e.what()).find("[string \"chunk\"]:1:"), std::string::npos) << e.what();
    EXPECT_TRUE(e.Traceback().empty());
  }
  try {
    env->DoString("local function inner() error('boom') end\ninner()", "chunk");
    FAIL() << "no failure";
  } catch (const LuaError& e) {
    EXPECT_EQ(std::string(e.what()), "[string \"chunk\"]:1: boom");
    EXPECT_NE(e.Traceback().find("stack traceback:"), std::string::npos);
    EXPECT_NE(e.Traceback().find("inner"), std::string::npos) << e.Traceback();
  }
  try {
    env->DoString("error({code = 1})");
    FAIL() << "no failure";
  } catch (const LuaError& e) {
    EXPECT_EQ(std::string(e.what()), "(error object is a table value)");
  }
  // The environment is still usable.
  EXPECT_EQ(Eval("return 40 + 2").AsInteger(), 42);
}

// An instance environment whose metatable's __index is the global table: reads fall through to
// the globals, writes land in the instance table, two instances do not see each other.
TEST_F(EnvTest, ChunkWithEnvironmentTable) {
  env->DoString("SHARED = 'global'");
  auto makeEnv = [&] {
    LuaTable scriptEnv = env->NewTable();
    LuaTable meta = env->NewTable();
    meta.Set("__index", env->Global());
    scriptEnv.SetMetatable(meta);
    return scriptEnv;
  };
  LuaTable first = makeEnv(), second = makeEnv();
  first.Set("self", std::string("first"));
  env->DoString("function Update() return SHARED .. ':' .. self end Mine = 1", "ui.login", first);
  env->DoString("function Update() return 'other' end", "ui.login", second);
  EXPECT_EQ(first.RawGet<LuaFunction>("Update").Call<std::string>(), "global:first");
  EXPECT_EQ(second.RawGet<LuaFunction>("Update").Call<std::string>(), "other");
  EXPECT_TRUE(second.RawGet("Mine").IsNil());
  EXPECT_TRUE(env->Global().RawGet("Mine").IsNil());
  EXPECT_TRUE(env->Global().RawGet("Update").IsNil());
  try {
    env->DoString("error('x')", "ui.login", first);
  } catch (const LuaError& e) {
    EXPECT_EQ(std::string(e.what()), "[string \"ui.login\"]:1: x");
  }
}

// A host loader sees the module name, rewrites it, and the rewritten name labels the chunk;
// with nothing from it the next searchers run and require reports the module as not found.
TEST_F(EnvTest, ModuleLoaders) {
  std::map<std::string, std::string> scripts{
      {"Lumo/HotfixMain.lua.txt", "\xEF\xBB\xBFHotfixMain = {} function HotfixMain.Start() error('start failed') end "
                                  "return {loadedAs = ...}"},
      {"ui/login.lua.txt", "return 'login'"},
      {"bad/syntax.lua.txt", "return +"},
  };
  std::vector<std::string> asked;
  env->AddLoader([&](std::string& name) -> std::optional<std::vector<std::uint8_t>> {
    asked.push_back(name);
    std::string resolved = name;
    for (char& c : resolved)
      if (c == '.') c = '/';
    resolved += ".lua.txt";
    name = resolved;
    if (resolved == "broken/loader.lua.txt") throw std::runtime_error("bundle unreadable");
    auto it = scripts.find(resolved);
    if (it == scripts.end()) return std::nullopt;
    return Bytes(it->second);
  });
  int secondCalls = 0;
  env->AddLoader([&](std::string& name) -> std::optional<std::vector<std::uint8_t>> {
    ++secondCalls;
    if (name == "fallback") return Bytes("return 'from the second loader'");
    return std::nullopt;
  });

  auto results = env->DoString("local m, where = require('Lumo.HotfixMain') return m.loadedAs, where");
  EXPECT_EQ(results[0].AsString(), "Lumo.HotfixMain");
  EXPECT_EQ(results[1].AsString(), "Lumo/HotfixMain.lua.txt");
  try {
    env->DoString("HotfixMain.Start()");
    FAIL() << "no failure";
  } catch (const LuaError& e) {
    EXPECT_EQ(std::string(e.what()), "Lumo/HotfixMain.lua.txt:1: start failed");
  }
  // Loaded once: a second require does not ask the loader again.
  env->DoString("require('Lumo.HotfixMain')");
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(Eval("return require('ui.login')").AsString(), "login");

  EXPECT_EQ(Eval("return require('fallback')").AsString(), "from the second loader");
  EXPECT_EQ(secondCalls, 1);  // only after the first loader had nothing

  std::string notFound = ErrorOf("require('missing.module')");
  EXPECT_NE(notFound.find("module 'missing.module' not found"), std::string::npos) << notFound;
  EXPECT_NE(notFound.find("no host loader gave 'missing.module'"), std::string::npos) << notFound;

  std::string failed = ErrorOf("require('broken.loader')");
  EXPECT_NE(failed.find("error loading module 'broken.loader': bundle unreadable"), std::string::npos) << failed;

  std::string syntax = ErrorOf("require('bad.syntax')");
  EXPECT_NE(syntax.find("error loading module 'bad.syntax' from 'bad/syntax.lua.txt'"), std::string::npos) << syntax;
  EXPECT_NE(syntax.find("bad/syntax.lua.txt:1:"), std::string::npos) << syntax;

  // A failing require inside a protected call is an ordinary script error.
  EXPECT_FALSE(Eval("return (pcall(require, 'missing.module'))").AsBoolean());
}

// Host-side table access: raw and through metamethods; a failing metamethod or a nil key is a
// host failure, not a crash.
TEST_F(EnvTest, TableAccessFromTheHost) {
  LuaTable t = env->DoString("return setmetatable({}, { __index = function(_, k) if k == 'bad' then error('no ' .. k) end return k .. '!' end })")
                   .front()
                   .AsTable();
  EXPECT_EQ(t.Get<std::string>("x"), "x!");
  EXPECT_TRUE(t.RawGet("x").IsNil());
  EXPECT_THROW(t.Get("bad"), LuaError);
  EXPECT_THROW(t.RawSet(LuaValue(), 1), LuaError);
  EXPECT_THROW(t.Get<int>("x"), LuaError);  // a string, not an integer
  t.RawSet(1, std::string("one"));
  EXPECT_EQ(t.Length(), 1u);
  EXPECT_FALSE(t.Metatable().Empty());
}

// print goes to the engine's log as information lines.
TEST_F(EnvTest, PrintWritesLogLines) {
  env->DoString("print('hello', 42, nil, true)");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().first, LogType::Log);
  EXPECT_EQ(lines.back().second, "hello\t42\tnil\ttrue");
}

// Disposal is refused while the host holds script values and succeeds once they are released;
// after it every use is a clear failure.
TEST_F(EnvTest, DisposalWaitsForHostReferences) {
  LuaFunction f = env->DoString("return function() return 1 end").front().AsFunction();
  LuaTable t = env->NewTable();
  EXPECT_EQ(env->HeldReferences(), 2);
  try {
    env->Dispose();
    FAIL() << "disposal not refused";
  } catch (const LuaError& e) {
    EXPECT_NE(std::string(e.what()).find("still holds 2 references"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(env->IsDisposed());
  EXPECT_EQ(f.Call<int>(), 1);
  f.Reset();
  t = LuaTable();
  EXPECT_EQ(env->HeldReferences(), 0);
  env->Dispose();
  EXPECT_TRUE(env->IsDisposed());
  EXPECT_THROW(env->DoString("return 1"), LuaError);
  EXPECT_THROW(env->Global(), LuaError);
  env->Tick();  // nothing to do, no failure
}

// A script cannot dispose of its own environment while it runs.
TEST_F(EnvTest, NoDisposalWhileRunning) {
  struct EnvHolder {
    static LuaEnv*& Current() {
      static LuaEnv* env = nullptr;
      return env;
    }
    static std::string DisposeNow() {
      try {
        Current()->Dispose();
        return "disposed";
      } catch (const LuaError& e) {
        return e.what();
      }
    }
  };
  env.reset();
  LuaClass<EnvHolder>("Zel_Test.EnvHolder").StaticMethod("DisposeNow", &EnvHolder::DisposeNow);
  ReopenEnvironment();
  EnvHolder::Current() = env.get();
  EXPECT_NE(Eval("return Zel_Test.EnvHolder.DisposeNow()").AsString().find("while one of its scripts is running"),
            std::string::npos);
  EXPECT_FALSE(env->IsDisposed());
}

// An environment dropped while the host still holds one of its functions stays usable for that
// holder, and is closed when the holder lets go.
TEST_F(EnvTest, DroppedEnvironmentLivesForItsHolders) {
  LuaFunction f = env->DoString("local n = 0 return function() n = n + 1 return n end").front().AsFunction();
  env.reset();
  EXPECT_EQ(f.Call<int>(), 1);
  EXPECT_EQ(f.Call<int>(), 2);
  f.Reset();
}

}  // namespace
}  // namespace nuvo::testing
