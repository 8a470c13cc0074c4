#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_loader.h"
#include "engine/core/time.h"
#include "luahost_fixture.h"

namespace luahost_test {
namespace {

using nlohmann::json;

// A component script following the CurObj protocol; each method notes its call.
const std::string kView =
    "local View = {}\n"
    "View.__cname = 'View'\n"
    "View.__index = View\n"
    "function View.new(cname, component)\n"
    "  return setmetatable({cname = cname, component = component}, View)\n"
    "end\n"
    "function View:Awake() Note('Awake ' .. self.cname) end\n"
    "function View:Start() Note('Start') end\n"
    "function View:Update() Note('Update') end\n"
    "function View:OnEnable() Note('OnEnable') end\n"
    "function View:OnDisable() Note('OnDisable') end\n"
    "function View:OnDestroy() Note('OnDestroy') end\n"
    "CurObj = View\n";

class LuaBehaviourTest : public LuaHostTest {
 protected:
  // Init with the scripts bundle, and the global Note that component scripts report through.
  void Begin(const std::map<std::string, std::string>& scripts) {
    AddScriptsBundle(scripts);
    Lumo()->Init();
    Eval("events = {} function Note(s) events[#events + 1] = s end");
    Eval("HotfixMain = {Stop = function() end}");  // so that a Restart stops quietly
  }
  std::vector<std::string> Events() {
    std::vector<std::string> out;
    nuvo::LuaTable events = Global("events").AsTable();
    for (std::size_t i = 1; i <= events.Length(); ++i) out.push_back(events.RawGet(static_cast<int>(i)).AsString());
    return out;
  }
  int CountEvents(const std::string& event) {
    int n = 0;
    for (const std::string& e : Events()) n += e == event ? 1 : 0;
    return n;
  }
  // A prefab whose root carries a LuaBehaviour with these fields, and a child "Title".
  LuaBehaviour* Spawn(json fields) {
    fields["type"] = "LuaBehaviour";
    const json prefab = {{"name", "Panel"},
                         {"components", json::array({fields})},
                         {"children", json::array({{{"name", "Title"}}})}};
    std::string error;
    nuvo::GameObject* root = nuvo::SceneLoader::InstantiatePrefab(prefab, nullptr, error);
    EXPECT_NE(root, nullptr) << error;
    return root != nullptr ? root->GetComponent<LuaBehaviour>() : nullptr;
  }
};

// The component forwards its life-cycle to the script object in order, with the injected scene
// object, text and number in its instance environment and itself as `self`.
TEST_F(LuaBehaviourTest, LifecycleAndInjections) {
  Begin({{"UI/View.lua.txt", kView + "Note('title ' .. title:Name() .. ' ' .. greeting .. ' ' .. speed)"}});
  LuaBehaviour* view = Spawn({{"luaScriptPath", "UI.View"},
                              {"injections", {{{"name", "title"}, {"value", {{"$ref", "Title"}}}}}},
                              {"InjectStrings", {{{"name", "greeting"}, {"value", "hi \"there\""}}}},
                              {"InjectFloats", {{{"name", "speed"}, {"value", 1.5}}}}});
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->ScriptEnv().RawGet("self").As<LuaBehaviour*>(), view);
  Frames(2);
  view->SetEnabled(false);
  view->SetEnabled(true);
  nuvo::Destroy(view->GetGameObject());
  Frames(1);
  EXPECT_EQ(Events(), (std::vector<std::string>{"title Title hi \"there\" 1.5", "Awake View", "OnEnable", "Start",
                                                 "Update", "Update", "OnDisable", "OnEnable", "Update", "OnDisable",
                                                 "OnDestroy"}));
  EXPECT_TRUE(Failures().empty());
}

// Two components of one script run it once each in separate instance environments, with separate
// objects; a global assigned by the script stays in its own environment. The bundle is read once.
TEST_F(LuaBehaviourTest, SameScriptSeparateEnvironments) {
  Begin({{"UI/View.lua.txt", kView + "runs = (runs or 0) + 1\nmine = {}\n"}});
  LuaBehaviour* a = Spawn({{"luaScriptPath", "UI.View"}});
  LuaBehaviour* b = Spawn({{"luaScriptPath", "UI.View"}});
  ASSERT_TRUE(a != nullptr && b != nullptr);
  EXPECT_EQ(a->ScriptEnv().RawGet("runs").AsInteger(), 1);
  EXPECT_EQ(b->ScriptEnv().RawGet("runs").AsInteger(), 1);
  EXPECT_FALSE(a->ScriptEnv().RawGet("mine").Ref().SameValue(b->ScriptEnv().RawGet("mine").Ref()));
  EXPECT_TRUE(Global("runs").IsNil());
  EXPECT_TRUE(Global("mine").IsNil());
  EXPECT_EQ(CountEvents("Awake View"), 2);
  EXPECT_EQ(Lumo()->BundleScriptReads(), 1u);
  EXPECT_EQ(LuaBehaviour::luaEnv.Get(), Lumo()->GetLuaEnv());
}

// A script's own global Update is replaced by the template's: the object's Update method runs.
TEST_F(LuaBehaviourTest, TemplateReplacesTheScriptsOwnCallbacks) {
  Begin({{"UI/View.lua.txt", kView + "function Update() Note('script Update') end\n"}});
  Spawn({{"luaScriptPath", "UI.View"}});
  Frames(3);
  EXPECT_EQ(CountEvents("Update"), 3);
  EXPECT_EQ(CountEvents("script Update"), 0);
}

// Injections come after `self` and in array order across the three arrays: an injection named
// "self" overwrites the component, and a later record of a name wins.
TEST_F(LuaBehaviourTest, InjectionOrder) {
  Begin({{"UI/View.lua.txt", kView + "Note('self ' .. tostring(self) .. ' v ' .. v)\n"
                                     "function View:Awake() Note('component ' .. tostring(self.component)) end\n"}});
  LuaBehaviour* view = Spawn({{"luaScriptPath", "UI.View"},
                              {"injections", {{{"name", "v"}, {"value", {{"$ref", "Title"}}}}}},
                              {"InjectStrings", {{{"name", "self"}, {"value", "str-self"}}, {{"name", "v"}, {"value", "text"}}}},
                              {"InjectFloats", {{{"name", "v"}, {"value", 2.5}}}}});
  ASSERT_NE(view, nullptr);
  // CurObj.new received the overwritten self.
  EXPECT_EQ(Events(), (std::vector<std::string>{"self str-self v 2.5", "component str-self", "OnEnable"}));
  EXPECT_EQ(view->ScriptEnv().RawGet("self").AsString(), "str-self");
}

// The housekeeping tick runs at most once a second for all components together (strictly more
// than 1.0 s apart), and not at all while no component exists.
TEST_F(LuaBehaviourTest, HousekeepingAboutOnceASecond) {
  Begin({{"UI/View.lua.txt", kView}});
  // 64 frames a second: frame times are exact in binary, so "more than 1.0 s" is exactly 65 frames.
  nuvo::Time::SetFixedStep(1.0 / 64);
  Frames(128);
  EXPECT_EQ(LuaBehaviour::lastGCTime, 0.0f);

  for (int i = 0; i < 3; ++i) Spawn({{"luaScriptPath", "UI.View"}});
  std::vector<float> ticks;
  for (int frame = 0; frame < 320; ++frame) {
    Frames(1);
    if (ticks.empty() ? LuaBehaviour::lastGCTime != 0.0f : LuaBehaviour::lastGCTime != ticks.back())
      ticks.push_back(LuaBehaviour::lastGCTime);
  }
  ASSERT_EQ(ticks.size(), 5u);  // at frames 0, 65, 130, 195 and 260 of the 320
  for (std::size_t i = 1; i < ticks.size(); ++i) EXPECT_EQ(ticks[i] - ticks[i - 1], 65.0f / 64);
}

// GetLuaObj is empty until SetLuaObj stores a value; scripts reach both.
TEST_F(LuaBehaviourTest, LuaObjSlot) {
  Begin({{"UI/View.lua.txt", kView + "Note(tostring(self:GetLuaObj()))\nself:SetLuaObj({tag = 'kept'})\n"}});
  LuaBehaviour* view = Spawn({{"luaScriptPath", "UI.View"}});
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(Events().front(), "nil");
  EXPECT_EQ(view->GetLuaObj().AsTable().RawGet("tag").AsString(), "kept");
  view->SetLuaObj(nuvo::LuaValue(7));
  EXPECT_EQ(view->GetLuaObj().AsInteger(), 7);
}

// Destroyed components hold no script values, even when the script's OnDestroy fails, so the
// disposal on Restart succeeds; the old environment is gone afterwards.
TEST_F(LuaBehaviourTest, DestroyedComponentsDoNotBlockRestart) {
  Begin({{"UI/View.lua.txt", kView + "self:SetLuaObj({})\n"},
         {"UI/Failing.lua.txt", kView + "function View:OnDestroy() error('no goodbye') end\n"}});
  LuaBehaviour* view = Spawn({{"luaScriptPath", "UI.View"}});
  LuaBehaviour* failing = Spawn({{"luaScriptPath", "UI.Failing"}});
  ASSERT_TRUE(view != nullptr && failing != nullptr);
  Frames(1);
  EXPECT_TRUE(view->HoldsScriptValues());
  nuvo::Ref<LuaBehaviour> viewRef(view), failingRef(failing);
  nuvo::Destroy(view->GetGameObject());
  nuvo::Destroy(failing->GetGameObject());
  Frames(1);
  ASSERT_EQ(Failures().size(), 1u) << testing::PrintToString(Failures());  // the failing OnDestroy
  EXPECT_NE(Failures()[0].find("no goodbye"), std::string::npos) << Failures()[0];

  nuvo::Ref<nuvo::LuaEnv> old(Lumo()->GetLuaEnv());
  EXPECT_EQ(old->HeldReferences(), 0);
  Lumo()->Restart();
  EXPECT_EQ(Failures().size(), 1u) << testing::PrintToString(Failures());
  EXPECT_FALSE(old);
}

// A script without CurObj: Awake fails (logged), each later callback fails too, and destruction
// still releases everything. A script that does not load stops creation before any function is
// fetched, so later callbacks do nothing.
TEST_F(LuaBehaviourTest, BrokenScriptsFailTheirCallbacks) {
  Begin({{"UI/NoClass.lua.txt", "local x = 1\n"}, {"UI/Syntax.lua.txt", "function (\n"}});
  LuaBehaviour* noClass = Spawn({{"luaScriptPath", "UI.NoClass"}});
  ASSERT_NE(noClass, nullptr);
  const std::size_t created = Failures().size();
  EXPECT_EQ(created, 2u);  // Awake and OnEnable
  Frames(2);
  EXPECT_EQ(Failures().size(), created + 3);  // Start and two Updates
  nuvo::Destroy(noClass->GetGameObject());
  Frames(1);
  const std::size_t destroyed = Failures().size();
  Frames(2);
  EXPECT_EQ(Failures().size(), destroyed);

  LuaBehaviour* syntax = Spawn({{"luaScriptPath", "UI.Syntax"}});
  ASSERT_NE(syntax, nullptr);
  ASSERT_EQ(Failures().size(), destroyed + 1);
  EXPECT_NE(Failures().back().find("UI.Syntax"), std::string::npos) << Failures().back();
  EXPECT_FALSE(syntax->ScriptEnv().Empty());
  Frames(3);
  EXPECT_EQ(Failures().size(), destroyed + 1);  // no function was fetched
  nuvo::Ref<LuaBehaviour> syntaxRef(syntax);
  nuvo::Destroy(syntax->GetGameObject());
  Frames(1);
  EXPECT_FALSE(syntaxRef);  // gone, and with it every script value it held: the disposal below succeeds
  nuvo::Ref<nuvo::LuaEnv> old(Lumo()->GetLuaEnv());
  Lumo()->Restart();
  EXPECT_FALSE(old);
}

// A row component: its Update notes its injected name, then does what ACT holds for that name.
const std::string kRow =
    "local Row = {__cname = 'Row'}\n"
    "Row.__index = Row\n"
    "function Row.new(cname, component) ROWS[rowName] = component return setmetatable({}, Row) end\n"
    "function Row:Awake() end\nfunction Row:Start() end\nfunction Row:OnEnable() end\n"
    "function Row:OnDisable() end\nfunction Row:OnDestroy() end\n"
    "function Row:Update()\n"
    "  Note(rowName)\n"
    "  if ACT[rowName] then ACT[rowName]() end\n"
    "end\n"
    "CurObj = Row\n";

// The Updates of consecutive script components are called from one entry into Lua, and each acts
// as a call of its own: in order; a failing one gives its one error line, with the trace a call of
// its own gives, and the ones after it run; one that an earlier Update of the frame disables,
// enables, deactivates or destroys is left out, or called at its turn, as before.
TEST_F(LuaBehaviourTest, UpdatesOfARowActAsCallsOfTheirOwn) {
  Begin({{"UI/Row.lua.txt", kRow}});
  Eval("ROWS = {} ACT = {}");
  std::vector<std::string> traces;
  const int receiver = nuvo::Log::AddReceiver([&](const std::string&, const std::string& trace, nuvo::LogType type) {
    if (type == nuvo::LogType::Exception) traces.push_back(trace);
  });
  for (const char* name : {"A", "B", "C", "D", "E"})
    ASSERT_NE(Spawn({{"luaScriptPath", "UI.Row"}, {"InjectStrings", {{{"name", "rowName"}, {"value", name}}}}}), nullptr);
  Frames(1);
  const auto frame = [&](const std::string& act) {
    Eval("events = {} ACT = {" + act + "}");
    Frames(1);
    std::string out;
    for (const std::string& e : Events()) out += e;
    return out;
  };
  EXPECT_EQ(frame("B = function() error('B fails') end, A = function() ROWS.C:SetEnabled(false) end"), "ABDE");
  ASSERT_EQ(Failures().size(), 1u);
  EXPECT_NE(Failures()[0].find("B fails"), std::string::npos) << Failures()[0];
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_NE(traces[0].find("stack traceback:"), std::string::npos) << traces[0];
  EXPECT_EQ(traces[0].find("in local 'f'"), std::string::npos) << traces[0];
  EXPECT_NE(traces[0].find("\nUpdate of a component on 'Panel'"), std::string::npos) << traces[0];
  EXPECT_EQ(frame("A = function() ROWS.C:SetEnabled(true) end"), "ABCDE");
  EXPECT_EQ(frame("B = function() Object.Destroy(ROWS.D:GetGameObject()) ROWS.E:GetGameObject():SetActive(false) end"), "ABCD");
  EXPECT_EQ(frame(""), "ABC");
  EXPECT_EQ(Failures().size(), 1u);
  nuvo::Log::RemoveReceiver(receiver);
}

// Rows parted by a component without an Update function (its script does not load): the first row's
// Update enables every member of the second, which were all disabled, and both are called at their
// turn in the same frame.
TEST_F(LuaBehaviourTest, AnEarlierRowEnablesALaterOne) {
  Begin({{"UI/Row.lua.txt", kRow}, {"UI/Syntax.lua.txt", "function (\n"}});
  Eval("ROWS = {} ACT = {}");
  ASSERT_NE(Spawn({{"luaScriptPath", "UI.Row"}, {"InjectStrings", {{{"name", "rowName"}, {"value", "A"}}}}}), nullptr);
  ASSERT_NE(Spawn({{"luaScriptPath", "UI.Syntax"}}), nullptr);
  for (const char* name : {"C", "D"})
    ASSERT_NE(Spawn({{"luaScriptPath", "UI.Row"}, {"InjectStrings", {{{"name", "rowName"}, {"value", name}}}}}), nullptr);
  Frames(1);  // all started
  const std::size_t failures = Failures().size();  // the broken script's creation
  Eval("ROWS.C:SetEnabled(false) ROWS.D:SetEnabled(false)");
  Frames(2);
  Eval("events = {} ACT = {A = function() ROWS.C:SetEnabled(true) ROWS.D:SetEnabled(true) end}");
  Frames(1);
  std::string order;
  for (const std::string& e : Events()) order += e;
  EXPECT_EQ(order, "ACD");
  EXPECT_EQ(Failures().size(), failures);
}

// Without a Lua environment creation fails with a clear error line.
TEST_F(LuaBehaviourTest, NoEnvironmentIsAClearError) {
  Spawn({{"luaScriptPath", "UI.View"}});
  ASSERT_EQ(Failures().size(), 1u);
  EXPECT_NE(Failures()[0].find("has no Lua environment"), std::string::npos) << Failures()[0];
}

// Malformed fields in scene data are refused when the document loads.
TEST_F(LuaBehaviourTest, SceneDataIsChecked) {
  const json bad[] = {
      {{"type", "LuaBehaviour"}, {"luaScriptPath", 3}},
      {{"type", "LuaBehaviour"}, {"InjectFloats", {{{"name", "speed"}, {"value", "fast"}}}}},
      {{"type", "LuaBehaviour"}, {"InjectStrings", {{{"value", "nameless"}}}}},
      {{"type", "LuaBehaviour"}, {"injections", {{{"name", "title"}, {"value", {{"$ref", "Nowhere"}}}}}}},
      {{"type", "LuaBehaviour"}, {"injections", "Title"}},
  };
  for (const json& component : bad) {
    std::string error;
    const json prefab = {{"name", "Panel"}, {"components", json::array({component})}};
    EXPECT_EQ(nuvo::SceneLoader::InstantiatePrefab(prefab, nullptr, error), nullptr) << component.dump();
    EXPECT_NE(error.find("LuaBehaviour."), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace luahost_test
