#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "engine/bridge/java_error.h"
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_env.h"
#include "tests/engine/lua/lua_test_classes.h"

namespace nuvo::testing {
namespace {

using BindingTest = LuaTest;

// Instance methods, function-object methods, read properties, fields and statics reach the host.
TEST_F(BindingTest, MembersOfARegisteredClass) {
  Counter counter;
  env->Global().Set("counter", &counter);
  EXPECT_EQ(Eval("counter:Add(5); return counter:Add(2)").AsInteger(), 7);
  EXPECT_EQ(counter.value, 7);
  EXPECT_EQ(Eval("return counter:Bump()").AsInteger(), 8);
  EXPECT_EQ(Eval("return counter.Value").AsInteger(), 8);
  EXPECT_EQ(Eval("return counter:Describe('my ')").AsString(), "my counter");
  env->DoString("counter.label = 'renamed'; counter.scale = 2.25");
  EXPECT_EQ(counter.label, "renamed");
  EXPECT_FLOAT_EQ(counter.scale, 2.25f);
  EXPECT_EQ(Eval("return Zel_Test.Counter.Twice(21)").AsInteger(), 42);
  EXPECT_EQ(Eval("return Zel_Test.Counter.AssetsFolderName").AsString(), "Assets");
  EXPECT_EQ(Eval("return Zel_Test.Counter.Limit").AsInteger(), 3);
  Counter::created = 12;
  EXPECT_EQ(Eval("return Zel_Test.Counter.Created").AsInteger(), 12);
}

// A script that switches a static field changes the host variable (GameConfig.EnablePatch).
TEST_F(BindingTest, StaticFieldWrittenByScript) {
  Counter::enabled = true;
  EXPECT_TRUE(Eval("return Zel_Test.Counter.enabled").AsBoolean());
  env->DoString("Zel_Test.Counter.enabled = false");
  EXPECT_FALSE(Counter::enabled);
  Counter::enabled = true;
}

// Three arguments select the extensions form, two the pattern form.
TEST_F(BindingTest, OverloadChosenByCountAndTypes) {
  EXPECT_EQ(Eval("local r = Zel_Test.Files.GetSpecifyFilesInFolder('dir', {'.lua', '.txt'}, true) "
                 "return table.concat({r[1], r[2], r[3], r[4], r[5]}, ',')")
                .AsString(),
            "extensions,dir,exclude,.lua,.txt");
  EXPECT_EQ(Eval("local r = Zel_Test.Files.GetSpecifyFilesInFolder('dir', '*.bytes') "
                 "return table.concat({r[1], r[2], r[3]}, ',')")
                .AsString(),
            "pattern,dir,*.bytes");
  std::string error = ErrorOf("Zel_Test.Files.GetSpecifyFilesInFolder('dir', 5)");
  EXPECT_NE(error.find("Zel_Test.Files.GetSpecifyFilesInFolder expects"), std::string::npos) << error;
  EXPECT_NE(error.find("(string, array of string, boolean) or (string, string)"), std::string::npos) << error;
  EXPECT_NE(error.find("but got (string, integer)"), std::string::npos) << error;
}

// Bad input from scripts: each case is a script error naming what failed; the host goes on.
TEST_F(BindingTest, ScriptErrorsForBadCalls) {
  Counter counter;
  env->Global().Set("counter", &counter);
  struct Case {
    const char* chunk;
    const char* expected;
  };
  const Case cases[] = {
      {"counter:Add('x')", "Zel_Test.Counter.Add expects (integer) but got (string)"},
      {"counter:Add()", "Zel_Test.Counter.Add expects (integer) but got ()"},
      {"counter:Add(1.5)", "expects (integer) but got (number)"},
      {"counter:Add(2^40)", "expects (integer)"},
      {"counter.Add(5)", "Zel_Test.Counter.Add must be called on a Zel_Test.Counter (use ':'), got integer"},
      {"counter:Fail('disk full')", "chunk\"]:1: Zel_Test.Counter.Fail: disk full"},
      {"return counter.Missing", "Zel_Test.Counter has no member 'Missing'"},
      {"return counter.Secret", "Zel_Test.Counter.Secret is not accessible from scripts"},
      {"counter.Value = 3", "Zel_Test.Counter.Value is read-only"},
      {"counter.label = 3", "Zel_Test.Counter.label expects string but got integer"},
      {"counter.Add = 3", "cannot assign to the method Zel_Test.Counter.Add"},
      {"return Zel_Test.Counter.Nope", "Zel_Test.Counter has no member 'Nope'"},
      {"Zel_Test.Counter.Limit = 4", "Zel_Test.Counter.Limit is read-only"},
      {"return Zel_Test.Mode.Sideways", "Zel_Test.Mode has no member 'Sideways'"},
      {"local n = Node(); n:NameOf(nil)", "Node.NameOf expects (Node) but got (nil)"},
      {"local n = Node(); n:NameOf(counter)", "Node.NameOf expects (Node) but got (Zel_Test.Counter)"},
      {"Zel_Test.Counter(1)", "Zel_Test.Counter() takes no arguments"},
      {"local x = Zel_Test.Files.Bytes({1, 'a'})", "Zel_Test.Files.Bytes expects (bytes) but got (table)"},
      {"local a = Zel_Test.Files.Numbers(); a[1] = 'x'", "cannot store a string in an array of integer"},
      {"local a = Zel_Test.Files.Numbers(); a[9] = 1", "host array index out of range (1 to 4)"},
  };
  for (const Case& c : cases) {
    std::string error = ErrorOf(c.chunk);
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.chunk << "\n  gave: " << error;
  }
  // A script can catch them like any error and carry on.
  EXPECT_FALSE(Eval("return (pcall(function() counter:Add('x') end))").AsBoolean());
  EXPECT_EQ(Eval("return counter:Add(1)").AsInteger(), 1);
}

// A class table gets its members at its first use, whatever that use is: each way of reaching it
// first, in an environment of its own, gives what it gives once the class is in use, its errors
// naming the script's line. A change a script makes to a class stays in its environment: a class
// first used after a restart (a new environment) is the host's own again.
TEST_F(BindingTest, FirstUseOfAClassAnyWay) {
  Counter::enabled = true;
  struct Case {
    const char* chunk;
    const char* expected;  // the chunk's result as text, or the start of its error after the position
  };
  const Case cases[] = {
      {"return Zel_Test.Counter.Twice(4)", "8"},
      {"return Zel_Test.Counter.Limit", "3"},
      {"return tostring(Zel_Test.Counter)", "class Zel_Test.Counter"},
      {"return tostring(Zel_Test.Counter())", "Zel_Test.Counter: "},
      {"local n = 0 for k, v in pairs(Zel_Test.Counter) do n = n + 1 end return n", "1"},
      {"Zel_Test.Counter.Twice = function() return 0 end return Zel_Test.Counter.Twice(4)", "0"},
      {"Zel_Test.Counter.enabled = false return tostring(Zel_Test.Counter.enabled)", "false"},
      {"return getmetatable(Zel_Test.Counter()).__name", "Zel_Test.Counter"},
      {"return Zel_Test.Counter.Nope", "chunk\"]:1: Zel_Test.Counter has no member 'Nope'"},
      {"Zel_Test.Counter.Limit = 4", "chunk\"]:1: Zel_Test.Counter.Limit is read-only"},
      {"return Zel_Test.Counter.Secret", "chunk\"]:1: Zel_Test.Counter.Secret is not accessible from scripts"},
      {"return Zel_Test.Counter(1)", "chunk\"]:1: Zel_Test.Counter() takes no arguments"},
  };
  for (const Case& c : cases) {
    ReopenEnvironment();
    std::string got;
    try {
      const std::vector<LuaValue> results = env->DoString(c.chunk);
      got = results.empty() ? "" : (results[0].IsString() ? results[0].AsString() : std::to_string(results[0].AsInteger()));
    } catch (const LuaError& e) {
      got = std::string(e.Message());
      got = got.substr(got.find("chunk"));
    }
    EXPECT_EQ(got.substr(0, std::string_view(c.expected).size()), c.expected) << c.chunk;
  }
  EXPECT_FALSE(Counter::enabled);
  Counter::enabled = true;

  // The class a script replaced a static method of, first used in the next environment.
  env->DoString("Zel_Test.Counter.Twice = function() return 0 end");
  ReopenEnvironment();
  EXPECT_EQ(Eval("return Zel_Test.Counter.Twice(21)").AsInteger(), 42);
}

// Texts, numbers, booleans, enumerations (member, number or name) and optional values.
TEST_F(BindingTest, ValueMapping) {
  Counter counter;
  env->Global().Set("counter", &counter);
  EXPECT_EQ(Eval("return counter:ModeOf(Zel_Test.Mode.Auto)").AsInteger(), 7);
  EXPECT_EQ(Eval("return counter:ModeOf(1)").AsInteger(), 1);
  EXPECT_EQ(Eval("return counter:ModeOf('Auto')").AsInteger(), 7);
  EXPECT_NE(ErrorOf("counter:ModeOf('Sideways')").find("expects (Zel_Test.Mode)"), std::string::npos);
  EXPECT_EQ(Eval("return Zel_Test.Files.Maybe()").AsInteger(), -1);
  EXPECT_EQ(Eval("return Zel_Test.Files.Maybe(nil)").AsInteger(), -1);
  EXPECT_EQ(Eval("return Zel_Test.Files.Maybe(4)").AsInteger(), 4);
  EXPECT_EQ(Eval("return math.type(counter.scale)").AsString(), "float");
  // An in-out text parameter comes back as a second result (the loader's rewritten name).
  auto results = env->DoString("return Zel_Test.Files.Pair('Lumo.HotfixMain')");
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(results[0].AsBoolean());
  EXPECT_EQ(results[1].AsString(), "Lumo.HotfixMain/resolved");
}

// Byte and text arrays are host arrays: indexed from 1, measured with # and .Length, iterable.
TEST_F(BindingTest, HostArrays) {
  EXPECT_EQ(Eval("local b = Zel_Test.Files.Bytes('abc') return #b .. ':' .. b[1] .. ',' .. b[3] .. ':' .. b.Length")
                .AsString(),
            "3:99,97:3");
  EXPECT_EQ(Eval("return Zel_Test.Files.CountBytes(Zel_Test.Files.Bytes({1, 2, 255}))").AsInteger(), 3);
  EXPECT_EQ(Eval("local s = 0 for _, v in ipairs(Zel_Test.Files.Numbers()) do s = s + v end return s").AsInteger(), 60);
  EXPECT_TRUE(Eval("return Zel_Test.Files.Numbers()[4] == nil").AsBoolean());
  EXPECT_EQ(Eval("local a = Zel_Test.Files.Numbers() a[4] = 40 return #a").AsInteger(), 4);
  std::vector<std::string> texts = env->DoString("return Zel_Test.Files.GetSpecifyFilesInFolder('d', 'p')")
                                       .front()
                                       .As<std::vector<std::string>>();
  EXPECT_EQ(texts, (std::vector<std::string>{"pattern", "d", "p"}));
}

// Records cross by value: a handle owning a copy with read-write fields.
TEST_F(BindingTest, RecordsByValue) {
  Version v{"2.3.1", 7};
  env->Global().Set("v", v);
  env->DoString("v.code = 9");
  Version back = env->Global().Get<Version>("v");
  EXPECT_EQ(back.version, "2.3.1");
  EXPECT_EQ(back.code, 9);
  EXPECT_EQ(v.code, 7);  // the script changed its own copy
  EXPECT_EQ(Eval("local n = Zel_Test.Version() return n.version .. '/' .. n.code").AsString(), "1.0.0/4");
}

// The same host object always gives the same script value; pointers to it come back to the host.
TEST_F(BindingTest, HandleIdentity) {
  Node a("a"), b("b");
  a.other = &b;
  env->Global().Set("a", &a);
  EXPECT_TRUE(Eval("return a:Self() == a").AsBoolean());
  EXPECT_TRUE(Eval("return a:Other() == a:Other()").AsBoolean());
  EXPECT_TRUE(Eval("local t = {} t[a:Other()] = 1 return t[a:Other()] == 1").AsBoolean());
  EXPECT_EQ(Eval("return a:NameOf(a:Other())").AsString(), "b");
  EXPECT_TRUE(Eval("return a:Same(a)").AsBoolean());
  EXPECT_EQ(Eval("return a.name").AsString(), "a");  // a base-class member on a derived handle
  EXPECT_EQ(env->Global().Get<Node*>("a"), &a);
  EXPECT_EQ(Eval("return tostring(a)").AsString(), "a (Node)");
}

// A derived object reached through a base pointer shows its own class's members.
TEST_F(BindingTest, DerivedClassThroughBasePointer) {
  SpecialNode special;
  Node holder;
  holder.other = &special;
  env->Global().Set("holder", &holder);
  EXPECT_EQ(Eval("return holder:Other():Power()").AsInteger(), 9000);
  EXPECT_EQ(Eval("return holder:Other():NameOf(holder)").AsString(), "node");
  EXPECT_EQ(Eval("return Zel_Test.SpecialNode():Power()").AsInteger(), 9000);
}

// A destroyed engine object reads as destroyed; using it is a script error, never a crash;
// the housekeeping tick forgets it.
TEST_F(BindingTest, DestroyedObjects) {
  auto node = std::make_unique<Node>("doomed");
  Node keeper("keeper");
  env->Global().Set("n", node.get());
  env->Global().Set("keeper", &keeper);
  env->DoString("keeper:Keep(n)");
  EXPECT_EQ(keeper.KeptName(), "doomed");
  EXPECT_FALSE(Eval("return IsNull(n)").AsBoolean());
  const int cachedBefore = env->CachedHandles();
  node.reset();
  EXPECT_EQ(keeper.KeptName(), "empty");
  EXPECT_TRUE(Eval("return IsNull(n)").AsBoolean());
  EXPECT_TRUE(Eval("return IsNull(nil)").AsBoolean());
  EXPECT_EQ(Eval("return tostring(n)").AsString(), "Node (destroyed)");
  EXPECT_NE(ErrorOf("n:Self()").find("Node.Self: the Node was destroyed"), std::string::npos);
  EXPECT_NE(ErrorOf("return n.name").find("Object.name: the Node was destroyed"), std::string::npos);
  EXPECT_NE(ErrorOf("keeper:NameOf(n)").find("Node.NameOf: argument #1: the Node was destroyed"), std::string::npos);
  env->DoString("keeper:Keep(n)");  // a weak parameter takes a destroyed object as empty
  EXPECT_EQ(keeper.KeptName(), "empty");
  env->Tick();
  EXPECT_EQ(env->CachedHandles(), cachedBefore - 1);
  EXPECT_TRUE(Eval("return IsNull(n)").AsBoolean());
  // A new object at a possibly reused address gets its own handle.
  Node fresh("fresh");
  env->Global().Set("fresh", &fresh);
  EXPECT_FALSE(Eval("return fresh == n").AsBoolean());
  EXPECT_EQ(Eval("return fresh.name").AsString(), "fresh");
}

// A registration while an environment is open is refused, naming the class; the next environment
// sees it.
TEST_F(BindingTest, RegistrationsCompleteBeforeAnEnvironmentOpens) {
  struct Late {
    int Seven() const { return 7; }
  };
  try {
    LuaClass<Late>("Zel_Test.Late").Method("Seven", &Late::Seven);
    ADD_FAILURE() << "a registration while an environment is open must fail";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("Zel_Test.Late"), std::string::npos) << e.what();
  }
  env.reset();
  LuaClass<Late>("Zel_Test.Late").Method("Seven", &Late::Seven);
  ReopenEnvironment();
  EXPECT_EQ(Eval("return Zel_Test.Late():Seven()").AsInteger(), 7);
}

// A host failure inside a static method carries its text to the calling script.
TEST_F(BindingTest, HostFailureBecomesScriptError) {
  struct Thrower {
    static int Boom(int) { throw std::out_of_range("index 5 past the end"); }
  };
  env.reset();
  LuaClass<Thrower>("Zel_Test.Thrower").StaticMethod("Boom", &Thrower::Boom);
  ReopenEnvironment();
  std::string error = ErrorOf("local ok, e = pcall(Zel_Test.Thrower.Boom, 1) error(e, 0)");
  EXPECT_NE(error.find("Zel_Test.Thrower.Boom: index 5 past the end"), std::string::npos) << error;
}

// Whatever a host member throws, from whichever kind of member, reaches the calling script as one
// script error naming the member; the member's own C++ scopes are left first (its locals are
// destroyed, none is skipped by the raise), and the host goes on.
TEST_F(BindingTest, EveryKindOfHostFailureBecomesScriptError) {
  static int unwound = 0;
  struct Witness {
    ~Witness() { ++unwound; }
  };
  struct Failing {
    static void Script() {
      Witness w;
      throw LuaError("callback.lua:3: attempt to index a nil value", "stack traceback:\n\tcallback.lua:3");
    }
    static void Java() {
      Witness w;
      throw JavaError("SDKTool.weChatLogin: java.lang.IllegalStateException: no kit");
    }
    static void Standard() {
      Witness w;
      throw std::length_error("text too long");
    }
    static void Unknown() {
      Witness w;
      throw 42;
    }
    static void Argument(int) {
      Witness w;
      throw lua_detail::ArgumentError("the GameObject was destroyed");
    }
    static int Read() {
      Witness w;
      throw std::runtime_error("sensor offline");
    }
    static void Write(int) {
      Witness w;
      throw 7;
    }
  };
  struct Fragile {
    Fragile() { throw std::bad_alloc(); }
    explicit Fragile(int) { throw JavaError("no JVM"); }
  };
  env.reset();
  LuaClass<Failing>("Zel_Test.Failing")
      .StaticMethod("Script", &Failing::Script)
      .StaticMethod("Java", &Failing::Java)
      .StaticMethod("Standard", &Failing::Standard)
      .StaticMethod("Unknown", &Failing::Unknown)
      .StaticMethod("Argument", &Failing::Argument)
      .StaticProperty("Reading", &Failing::Read, &Failing::Write);
  LuaClass<Fragile>("Zel_Test.Fragile").Constructor<>().Constructor<int>();
  ReopenEnvironment();
  struct Case {
    const char* chunk;
    const char* expected;
    int unwound;  // locals of the member destroyed before the raise
  };
  const Case cases[] = {
      {"Zel_Test.Failing.Script()", "chunk\"]:1: Zel_Test.Failing.Script: callback.lua:3: attempt to index a nil value", 1},
      {"Zel_Test.Failing.Java()", "Zel_Test.Failing.Java: SDKTool.weChatLogin: java.lang.IllegalStateException: no kit", 1},
      {"Zel_Test.Failing.Standard()", "Zel_Test.Failing.Standard: text too long", 1},
      {"Zel_Test.Failing.Unknown()", "Zel_Test.Failing.Unknown: unknown failure", 1},
      {"Zel_Test.Failing.Argument(1)", "Zel_Test.Failing.Argument: argument #0: the GameObject was destroyed", 1},
      {"Zel_Test.Failing.Argument('x')", "Zel_Test.Failing.Argument expects (integer) but got (string)", 0},
      {"return Zel_Test.Failing.Reading", "Zel_Test.Failing.Reading: sensor offline", 1},
      {"Zel_Test.Failing.Reading = 3", "Zel_Test.Failing.Reading: unknown failure", 1},
      {"Zel_Test.Fragile()", "Zel_Test.Fragile: std::bad_alloc", 0},
      {"Zel_Test.Fragile(1)", "Zel_Test.Fragile: no JVM", 0},
  };
  for (const Case& c : cases) {
    unwound = 0;
    std::string error = ErrorOf(c.chunk);
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.chunk << "\n  gave: " << error;
    EXPECT_EQ(unwound, c.unwound) << c.chunk;
  }
  EXPECT_EQ(Eval("local ok = pcall(Zel_Test.Failing.Unknown) return ok and 'ran' or 'caught'").AsString(), "caught");
}

}  // namespace
}  // namespace nuvo::testing
