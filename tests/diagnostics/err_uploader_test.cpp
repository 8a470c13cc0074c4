// The error uploader against a loopback HTTP server: which messages are sent, how they are
// encoded, and where the player identifier and the address come from.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "diagnostics/err_uploader.h"
#include "diagnostics/register_diagnostics.h"
#include "engine/core/game_object.h"
#include "engine/core/module_list.h"
#include "engine/net/http.h"
#include "tests/luahost/luahost_fixture.h"
#include "tests/support/test_http_server.h"

namespace {

using luahost_test::LuaHostTest;

class ErrUploaderTest : public LuaHostTest {
 protected:
  void SetUp() override {
    LuaHostTest::SetUp();
    nuvo::ModuleList{DiagnosticsModule()}.RegisterScriptTypes();
    server.Routes().Get("/err", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      targets.push_back(req.target);
      messages.push_back(req.get_param_value("msg"));
      res.status = status.load();
      res.set_content("ok", "text/plain");
      // No idle kept-alive connection for the server's Stop() to wait out.
      res.set_header("Connection", "close");
    });
    server.Start();
    Lumo()->Init();
  }

  // A fresh uploader (the one before, if any, stays but is no longer the instance).
  ErrUploader* NewUploader() { return nuvo::GameObject::Create("ErrUploader")->AddComponent<ErrUploader>(); }
  void SetGlobal(const std::string& name, const std::string& value) { Env().Global().Set(name, value); }
  void PointAtServer() { SetGlobal("UPLOADER_ERR_URI", server.Url("/err?msg=")); }

  // Runs frames until every request has finished and the routines have seen their answers.
  void Settle() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (nuvo::Http::ActiveCount() > 0 && std::chrono::steady_clock::now() < deadline) {
      nuvo::Http::Poll(std::chrono::milliseconds(50));
      Frames(1);
    }
    Frames(2);
  }

  std::vector<std::string> Messages() {
    std::lock_guard lock(mutex);
    return messages;
  }
  std::vector<std::string> Targets() {
    std::lock_guard lock(mutex);
    return targets;
  }

  holdfasts::test::TestHttpServer server;
  std::atomic<int> status{200};

 private:
  std::mutex mutex;
  std::vector<std::string> targets;
  std::vector<std::string> messages;
};

// Only a message that differs from the one sent just before goes out; an empty one never does.
TEST_F(ErrUploaderTest, LeavesOutTheMessageSentJustBefore) {
  SetGlobal("PLAYER_ID", "p1");
  PointAtServer();
  const struct {
    std::vector<std::string> calls;
    std::vector<std::string> sent;
  } cases[] = {
      {{"A", "A"}, {"A"}},
      {{"A", "B", "A"}, {"A", "B", "A"}},
      {{"", ""}, {}},
      {{"A", "", "A"}, {"A"}},
  };
  std::size_t before = 0;
  for (const auto& c : cases) {
    ErrUploader* uploader = NewUploader();
    for (const std::string& message : c.calls) uploader->UploadErrMsg(message);
    Settle();
    const std::vector<std::string> all = Messages();
    std::vector<std::string> expected;
    for (const std::string& m : c.sent) expected.push_back("[Player_ID = p1]------------>>> " + m);
    EXPECT_EQ(uploader->curErrMsg, expected.empty() ? "" : expected.back());
    // The requests run at once, so they may arrive in any order.
    std::vector<std::string> arrived(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    std::sort(arrived.begin(), arrived.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(arrived, expected) << ::testing::PrintToString(c.calls);
    before = all.size();
  }
  EXPECT_EQ(CountInfo("upload err ok!"), 1 + 3 + 0 + 1);
}

// A failed upload (an error status) logs nothing and is not retried, not even when the same
// message comes again; a status below 400 counts as delivered.
TEST_F(ErrUploaderTest, AFailedUploadIsNotRetried) {
  PointAtServer();
  ErrUploader* uploader = ErrUploader::GetInstance();
  status = 500;
  uploader->UploadErrMsg("boom");
  Settle();
  uploader->UploadErrMsg("boom");
  Settle();
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(CountInfo("upload err ok!"), 0);

  status = 302;  // no Location header: curl stops at the redirect answer itself
  uploader->UploadErrMsg("moved");
  Settle();
  EXPECT_EQ(CountInfo("upload err ok!"), 1);
  EXPECT_TRUE(Failures().empty());
}

// Spaces, quotes and Chinese text arrive percent-encoded as UTF-8, directly after the prefix.
TEST_F(ErrUploaderTest, EncodesTheFormattedMessageAsUriData) {
  SetGlobal("PLAYER_ID", "玩家 7");
  PointAtServer();
  const std::string message = "attempt to index a nil value (field 'ui') \"登录\" & 100%";
  ErrUploader::GetInstance()->UploadErrMsg(message);
  Settle();
  ASSERT_EQ(Targets().size(), 1u);
  EXPECT_EQ(Targets()[0],
            "/err?msg=%5BPlayer_ID%20%3D%20%E7%8E%A9%E5%AE%B6%207%5D------------%3E%3E%3E%20"
            "attempt%20to%20index%20a%20nil%20value%20%28field%20%27ui%27%29%20%22%E7%99%BB%E5%BD%95%22%20%26%20100%25");
  EXPECT_EQ(Messages()[0], "[Player_ID = 玩家 7]------------>>> " + message);
}

// Without UPLOADER_ERR_URI nothing is sent and nothing is logged, but the message still counts as
// sent. The address is read again for the next message and kept once it is set.
TEST_F(ErrUploaderTest, AnUnsetAddressSendsNothing) {
  ErrUploader* uploader = ErrUploader::GetInstance();
  const std::size_t linesBefore = lines.size();
  uploader->UploadErrMsg("lost");
  EXPECT_EQ(nuvo::Http::ActiveCount(), 0u);
  Settle();
  EXPECT_EQ(lines.size(), linesBefore);
  EXPECT_EQ(uploader->curErrMsg, "[Player_ID = ]------------>>> lost");
  EXPECT_EQ(uploader->Uri(), "");

  PointAtServer();
  uploader->UploadErrMsg("found");
  SetGlobal("UPLOADER_ERR_URI", "http://127.0.0.1:1/elsewhere?msg=");
  uploader->UploadErrMsg("again");
  Settle();
  std::vector<std::string> arrived = Messages();
  std::sort(arrived.begin(), arrived.end());
  EXPECT_EQ(arrived, (std::vector<std::string>{"[Player_ID = ]------------>>> again", "[Player_ID = ]------------>>> found"}));
  EXPECT_EQ(uploader->Uri(), server.Url("/err?msg="));
}

// An address holding a NUL or another control character sends nothing (a NUL would cut the request
// at the prefix) and logs nothing; the message counts as sent, as with an unset address.
TEST_F(ErrUploaderTest, AnAddressWithControlCharactersSendsNothing) {
  for (const std::string& bad : {std::string(1, '\0'), std::string("\n"), std::string("\r"), std::string("\t"), std::string("\x7f")}) {
    SCOPED_TRACE(static_cast<int>(bad[0]));
    SetGlobal("UPLOADER_ERR_URI", server.Url("/err" + bad + "x?msg="));
    ErrUploader* uploader = NewUploader();
    uploader->UploadErrMsg("boom");
    EXPECT_EQ(nuvo::Http::ActiveCount(), 0u);
    Settle();
    EXPECT_EQ(uploader->curErrMsg, "[Player_ID = ]------------>>> boom");
  }
  EXPECT_TRUE(Targets().empty());
  EXPECT_EQ(CountInfo("upload err ok!"), 0);
}

// A huge message is cut so the encoded message stays within 7 KiB (the request line within 8), at a character boundary, with a
// note of the cut at its end; it still arrives.
TEST_F(ErrUploaderTest, AHugeMessageArrivesCutWithANote) {
  PointAtServer();
  std::string huge;
  while (huge.size() < (1u << 20)) huge += "错误 x";
  ErrUploader::GetInstance()->UploadErrMsg(huge);
  Settle();
  ASSERT_EQ(Targets().size(), 1u);
  const std::string prefix = "/err?msg=";
  EXPECT_LE(Targets()[0].size() - prefix.size(), ErrUploader::kMaxEncodedMessage);
  EXPECT_GT(Targets()[0].size() - prefix.size(), ErrUploader::kMaxEncodedMessage - 16);
  const std::string formatted = "[Player_ID = ]------------>>> " + huge;
  const std::string note = " [cut: " + std::to_string(formatted.size()) + " bytes in all]";
  const std::string arrived = Messages()[0];
  ASSERT_TRUE(arrived.ends_with(note)) << arrived.substr(arrived.size() - 80);
  const std::string kept = arrived.substr(0, arrived.size() - note.size());
  EXPECT_TRUE(formatted.starts_with(kept));
  EXPECT_NE((static_cast<unsigned char>(formatted[kept.size()]) & 0xC0), 0x80) << "cut inside a character";
  EXPECT_EQ(CountInfo("upload err ok!"), 1);
}

// A script uploads before and after it sets PLAYER_ID: the second message carries it, and it
// stays once read even when the script changes it.
TEST_F(ErrUploaderTest, ThePlayerIdIsReadUntilItIsSet) {
  PointAtServer();
  Eval(R"(
    local uploader = ErrUploader.GetInstance()
    assert(uploader == ErrUploader.GetInstance() and uploader == ErrUploader.Instance)
    uploader:UploadErrMsg("before login")
    PLAYER_ID = 10086
    uploader:UploadErrMsg("after login")
    PLAYER_ID = "someone else"
    uploader:UploadErrMsg("later")
    uploader:UploadErrMsg(nil)
    RESULT = {uploader.PlayerId, uploader.curErrMsg}
  )");
  Settle();
  std::vector<std::string> arrived = Messages();
  std::sort(arrived.begin(), arrived.end());
  EXPECT_EQ(arrived, (std::vector<std::string>{"[Player_ID = 10086]------------>>> after login",
                                               "[Player_ID = 10086]------------>>> later",
                                               "[Player_ID = ]------------>>> before login"}));
  EXPECT_TRUE(Eval("return RESULT[1] == '10086' and RESULT[2] == '[Player_ID = 10086]------------>>> later'").AsBoolean());
}

// After the Lua environment manager restarts, a value not yet read comes from the new environment
// (the one the scripts live in); the disposed one is never touched, and values read before stay.
TEST_F(ErrUploaderTest, ReadsFromTheCurrentEnvironmentAfterARestart) {
  Eval("HotfixMain = {Stop = function() end}");
  SetGlobal("PLAYER_ID", "old player");
  ErrUploader* uploader = ErrUploader::GetInstance();
  EXPECT_EQ(uploader->luaEnv.Get(), Lumo()->GetLuaEnv());
  EXPECT_EQ(uploader->PlayerId(), "old player");
  Lumo()->Restart();
  PointAtServer();
  SetGlobal("PLAYER_ID", "new player");
  uploader->UploadErrMsg("after restart");
  Settle();
  EXPECT_EQ(Messages(), std::vector<std::string>{"[Player_ID = old player]------------>>> after restart"});
  EXPECT_EQ(uploader->luaEnv.Get(), Lumo()->GetLuaEnv());
  EXPECT_TRUE(Failures().empty()) << ::testing::PrintToString(Failures());
}

// GetInstance makes one scene object "ErrUploader", which survives scene loads.
TEST_F(ErrUploaderTest, OneInstanceKeptAcrossSceneLoads) {
  scenes["Next"] = R"({"name": "Next", "objects": []})";
  ErrUploader* first = ErrUploader::GetInstance();
  EXPECT_EQ(ErrUploader::GetInstance(), first);
  EXPECT_EQ(first->GetGameObject()->Name(), "ErrUploader");
  ASSERT_TRUE(nuvo::SceneManager::Get().LoadSceneNow("Next"));
  EXPECT_EQ(ErrUploader::GetInstance(), first);
  EXPECT_EQ(nuvo::SceneManager::Get().FindObjectsOfType<ErrUploader>().size(), 1u);
}

}  // namespace
