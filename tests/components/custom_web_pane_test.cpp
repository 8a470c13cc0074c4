// CustomWebPane's own operations. The pane here is not on a scene object, so no page is made: its
// events are raised directly, as the view raises them.
#include <gtest/gtest.h>

#include <set>

#include "app/host_modules.h"
#include "components/custom_web_pane.h"
#include "tests/support/lua_chunks.h"

namespace {

using nuvo::WebMessage;
using nuvo::WebView;

// The listener bookkeeping, as the edge cases of the seven events show it (page started stands for
// all: every row shares one rule), with a listener added directly on the event beside.
TEST(CustomWebPane, ListenersAddedAndRemovedPerEvent) {
  struct Case {
    const char* name;
    std::function<void(CustomWebPane&, const std::function<void()>&)> steps;
    int calls;  // of the pane's callback per raised event
  };
  const Case cases[] = {
      {"added twice: called twice", [](CustomWebPane&, const auto& add) { add(), add(); }, 2},
      {"one RemoveAll removes both", [](CustomWebPane& p, const auto& add) { add(), add(), p.RemoveAllStartedListener(); }, 0},
      {"RemoveAll on empty does nothing", [](CustomWebPane& p, const auto&) { p.RemoveAllStartedListener(); }, 0},
      {"add, remove all, add: one", [](CustomWebPane& p, const auto& add) { add(), p.RemoveAllStartedListener(), add(); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CustomWebPane pane;
    int direct = 0;
    pane.onPageStarted.AddListener([&](WebView*, std::string) { ++direct; });
    int calls = 0;
    c.steps(pane, [&] { pane.AddPageStartedListener([&](WebView* v, std::string url) {
                     EXPECT_EQ(v, &pane);
                     EXPECT_EQ(url, "https://a.test/");
                     ++calls;
                   }); });
    pane.onPageStarted.Invoke(&pane, "https://a.test/");
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(direct, 1);  // the direct listener stays whatever RemoveAll did
  }

  // Each RemoveAll touches its own event only.
  CustomWebPane pane;
  int seen = 0;
  pane.AddPageFinishedListener([&](WebView*, int, std::string) { ++seen; });
  pane.AddPageErrReceivedListener([&](WebView*, int, std::string) { ++seen; });
  pane.AddMessageReceivedListener([&](WebView*, WebMessage) { ++seen; });
  pane.AddShouldCloseListener([&](WebView*) { return ++seen, true; });
  pane.AddKeyCodeReceivedListener([&](WebView*, int) { ++seen; });
  pane.AddOrientationChangedListener([&](WebView*, nuvo::DisplayOrientation) { ++seen; });
  auto raiseAll = [&] {
    seen = 0;
    pane.onPageFinished.Invoke(&pane, 200, "u");
    pane.onPageErrReceived.Invoke(&pane, 1, "m");
    pane.onMessageReceived.Invoke(&pane, WebMessage{});
    pane.onShouldClose.Invoke(&pane);
    pane.onKeyCodeReceived.Invoke(&pane, 65);
    pane.onOrientationChanged.Invoke(&pane, nuvo::DisplayOrientation::Portrait);
    return seen;
  };
  EXPECT_EQ(raiseAll(), 6);
  pane.RemoveAllStartedListener();
  EXPECT_EQ(raiseAll(), 6);
  pane.RemoveAllPageFinishedListener();
  pane.RemoveAllPageErrReceivedListener();
  pane.RemoveAllMessageReceivedListener();
  EXPECT_EQ(raiseAll(), 3);
  pane.RemoveAllShouldCloseListener();
  pane.RemoveAllKeyCodeReceivedListener();
  pane.RemoveAllOrientationChangedListener();
  EXPECT_EQ(raiseAll(), 0);
}

TEST(CustomWebPane, ValueByKeyAndIdentifiers) {
  WebMessage message;
  message.args = {{"x", " 2 +%"}, {"", "empty name"}};
  EXPECT_EQ(CustomWebPane::GetValueByKey(message, "x"), " 2 +%");
  EXPECT_EQ(CustomWebPane::GetValueByKey(message, ""), "empty name");
  EXPECT_THROW(CustomWebPane::GetValueByKey(message, "X"), std::out_of_range);

  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = CustomWebPane::GenUUID();
    ASSERT_EQ(id.size(), 32u);
    ASSERT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    ASSERT_EQ(id[12], '4') << id;                                      // version 4
    ASSERT_NE(std::string("89ab").find(id[16]), std::string::npos) << id;  // the RFC 4122 variant
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

// From a script: listeners added with Lua functions (and removed), a message read as a table and by
// GetValueByKey, a missing key as a script error that names it.
TEST(CustomWebPane, FromScripts) {
  holdfasts::HostScriptModules().RegisterScriptTypes();
  nuvo::LuaEnv env;
  CustomWebPane pane;
  env.Global().Set("pane", static_cast<nuvo::Object*>(&pane));
  env.DoString(R"(
    got = {}
    pane:AddMessageReceivedListener(function(view, message)
      got.path = message.path
      got.y = message.args.y
      got.x = pane:GetValueByKey(message, "x")
      local ok, err = pcall(function() return CustomWebPane.GetValueByKey(message, "nope") end)
      got.err = err
    end)
    pane:AddShouldCloseListener(function(view) return false end)
    id = CustomWebPane.GenUUID()
  )");
  pane.onMessageReceived.Invoke(&pane, *WebMessage::Parse("holdfasts://close?x=2&y=%E4%BD%A0"));
  EXPECT_EQ(holdfasts::test::EvalChunk(env, "return got.path").AsString(), "close");
  EXPECT_EQ(holdfasts::test::EvalChunk(env, "return got.y").AsString(), "你");
  EXPECT_EQ(holdfasts::test::EvalChunk(env, "return got.x").AsString(), "2");
  EXPECT_NE(holdfasts::test::EvalChunk(env, "return got.err").AsString().find("nope"), std::string::npos);
  EXPECT_EQ(pane.onShouldClose.Invoke(&pane), std::vector<bool>{false});
  EXPECT_EQ(holdfasts::test::EvalChunk(env, "return #id").AsNumber(), 32);
  env.DoString("pane:RemoveAllMessageReceivedListener() pane:RemoveAllShouldCloseListener()");
  EXPECT_EQ(pane.onMessageReceived.ListenerCount(), 0u);
  EXPECT_EQ(pane.onShouldClose.ListenerCount(), 0u);
  EXPECT_EQ(holdfasts::test::EvalChunk(env, "return DisplayOrientation.Portrait").AsNumber(), 0);
}

}  // namespace
