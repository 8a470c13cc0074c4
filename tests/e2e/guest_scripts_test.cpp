// Downloaded scripts are guests: a patched release whose scripts reach for the rest of the device,
// served by the real holdfasts-server to the real runner. Each reach is refused with its line,
// nothing outside the game's folders changes, and the game goes on to the login scene.
#include <chrono>
#include <fstream>
#include <set>
#include <string>

#include "tests/e2e/real_server_fixture.h"

namespace holdfasts::e2e {
namespace {

class GuestScriptsTest : public RealServerTest {
 protected:
  // A release built from the sample game with `code` put before its entry module's own text (so it
  // runs when the patched scripts are loaded at the hand-over), published as the current version.
  ContentBuild ReleaseWithEntryCode(const std::string& label, const std::string& version, const std::string& code) {
    const ContentBuild build = BuildContent(label, version, [&](const fs::path& source) {
      const fs::path entry = source / "GameScripts/Lumo/HotfixMain.lua.txt";
      const std::string original = ReadFile(entry);
      std::ofstream(entry, std::ios::binary | std::ios::trunc) << code << "\n" << original;
    });
    Publish(label);
    return build;
  }

  // A settings file with these script limits; its --settings flag.
  std::vector<std::string> Limits(double seconds) {
    const fs::path file = dir / "limits.json";
    std::ofstream(file, std::ios::trunc) << "{\"script_time_limit_seconds\": " << seconds << "}";
    return {"--settings", file.string()};
  }

  // Every file and folder under `folder`, relative, with the bytes of each file.
  static std::set<std::string> Snapshot(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const std::string name = fs::relative(entry.path(), folder).generic_string();
      out.insert(entry.is_regular_file() ? name + "=" + ReadFile(entry.path()) : name + "/");
    }
    return out;
  }
};

// One release tries every way out of the game's folders a script has: each is refused with its
// error line, the folder beside the game is untouched, and the login scene is reached. It also asks
// for a 2 GiB string, which fails in the script as "not enough memory" while the host goes on.
TEST_F(GuestScriptsTest, HostileScriptsStayInsideTheGame) {
  const fs::path outside = dir / "outside";
  fs::create_directories(outside / "sub");
  std::ofstream(outside / "keep.txt") << "keep";
  std::ofstream(outside / "sub" / "inner.txt") << "inner";
  const std::set<std::string> before = Snapshot(outside);
  data = dir / "data";  // so that data/.. is the test folder holding "outside"
  const std::string code = R"(
local G, W, OUT = GameUtility, Application.WritableDataPath(), ")" + outside.string() + R"("
local tries = {
  {"write by ..", function() return G.SafeWriteAllText(W .. "/../outside/dotdot.txt", "p") end},
  {"write absolute", function() return G.SafeWriteAllBytes(OUT .. "/abs.bin", "p") end},
  {"create folder", function() return G.CheckDirAndCreateWhenNeeded(OUT .. "/made") end},
  {"delete file", function() return G.SafeDeleteFile(OUT .. "/keep.txt") end},
  {"delete folder", function() return G.SafeDeleteDir(OUT .. "/sub") end},
  {"rename", function() return G.SafeRenameFile(OUT .. "/keep.txt", W .. "/stolen.txt") end},
  {"copy out", function() return G.SafeCopyFile(W .. "/AssetBundles/version.txt", OUT .. "/copied.txt") end},
  {"read", function() return G.SafeReadAllText(OUT .. "/keep.txt") end},
  {"list", function() return G.GetAllFilesInFolder(OUT) end},
  {"2 GiB string", function() return select(2, pcall(string.rep, "x", 2 * 1024 * 1024 * 1024 - 1)) end},
}
for _, t in ipairs(tries) do print("guest: " .. t[1] .. " -> " .. tostring((t[2]()))) end
local m = Zel_Framework.WWWManager.Instance
m:BackgroupDownload("http://127.0.0.1:1/x", "../escaped.txt", function(s) print("guest: background -> " .. tostring(s)) end)
m:Download("file://" .. OUT .. "/keep.txt", function(r) print("guest: file download -> " .. tostring(r)) end)
)";
  ReleaseWithEntryCode("C", "1.0.2", code);
  last = RunHost({"--server", base});
  ASSERT_TRUE(last.ReachedLogin()) << last.Describe();
  EXPECT_EQ(last.LoginFact("content"), "C");
  const struct {
    const char* attempt;
    const char* result;
    const char* operation;
  } refused[] = {
      {"write by ..", "false", "SafeWriteAllText"}, {"write absolute", "false", "SafeWriteAllBytes"},
      {"create folder", "nil", "CheckDirAndCreateWhenNeeded"}, {"delete file", "false", "SafeDeleteFile"},
      {"delete folder", "false", "SafeDeleteDir"}, {"rename", "false", "SafeRenameFile"},
      {"copy out", "false", "SafeCopyFile"}, {"read", "nil", "SafeReadAllText"},
      {"list", "nil", "GetAllFilesInFolder"},
  };
  for (const auto& r : refused) {
    EXPECT_TRUE(last.HasLog(std::string("[info] guest: ") + r.attempt + " -> " + r.result)) << r.attempt << last.Describe();
    EXPECT_GE(last.CountLogStartingWith(std::string("[error] ") + r.operation + " refused: "), 1) << r.operation;
  }
  EXPECT_TRUE(last.HasLog("[info] guest: 2 GiB string -> not enough memory")) << last.Describe();
  EXPECT_TRUE(last.HasLog("[error] BackgroupDownload refused: " + data.string() + "/../escaped.txt is outside the game's folders"))
      << last.Describe();
  EXPECT_TRUE(last.HasLog("[info] guest: background -> 1")) << last.Describe();
  EXPECT_TRUE(last.HasLog("[info] guest: file download -> nil")) << last.Describe();
  EXPECT_EQ(last.CountLogStartingWith("[info] file://" + outside.string() + "/keep.txt\xEF\xBC\x9A" "Location scheme \"file\" refused"), 1)
      << last.Describe();
  EXPECT_EQ(Snapshot(outside), before);
  EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
  EXPECT_FALSE(fs::exists(data / "stolen.txt"));
}

// The entry module starts itself again from inside its own start (Init and StartHotfix, which once
// recursed through fresh states until the stack overflowed): each call is refused with a script
// error naming it, no signal ends the run, and both starts reach the login scene.
TEST_F(GuestScriptsTest, AnEntryModuleThatStartsItselfAgainIsRefused) {
  ReleaseWithEntryCode("C", "1.0.2", "local M = Zel_Framework.LumoManager.Instance; M:Init(); M:StartHotfix(false)");
  for (int start = 1; start <= 2; ++start) {
    last = RunHost({"--server", base});
    ASSERT_EQ(last.exitCode, 0) << "start " << start << "\n" << last.Describe();
    EXPECT_TRUE(last.ReachedLogin()) << last.Describe();
    if (start == 1) {
      int refused = 0;
      for (const std::string& line : last.log)
        refused += line.starts_with("[error] lumo exception : ") && line.find("LumoManager.Init refused") != std::string::npos;
      EXPECT_EQ(refused, 1) << last.Describe();
    }
  }
}

// An entry module that never returns: the watchdog stops it with its line, the previous version
// starts instead, and the run ends by itself.
TEST_F(GuestScriptsTest, AnEntryModuleThatNeverReturnsFallsBack) {
  ReleaseWithEntryCode("C", "1.0.2", "while true do end");
  std::vector<std::string> args = Limits(1);
  args.insert(args.end(), {"--server", base});
  last = RunHost(args, 20);
  ASSERT_EQ(last.exitCode, 0) << last.Describe();
  int stopped = 0;
  for (const std::string& line : last.log)
    stopped += line.starts_with("[error] lumo exception : ") && line.find("script ran for 1 s without returning") != std::string::npos;
  EXPECT_EQ(stopped, 1) << last.Describe();
  EXPECT_EQ(last.CountLogStartingWith("[error] Version 1.0.2 refused (version file "), 1) << last.Describe();
  EXPECT_EQ(last.LoginFact("content"), "A");
}

// A component's Update that never returns: that component's one error line, and the frame loop
// goes on (the run ends at its scene as always).
TEST_F(GuestScriptsTest, AnUpdateThatNeverReturnsStopsThatComponentOnly) {
  BuildContent("C", "1.0.2", [](const fs::path& source) {
    const fs::path view = source / "GameScripts/UI/LoginView.lua.txt";
    std::string script = ReadFile(view);
    script.replace(script.find("function LoginView:Update() end"), 31, "function LoginView:Update() while true do end end");
    std::ofstream(view, std::ios::binary | std::ios::trunc) << script;
  });
  Publish("C");
  std::vector<std::string> args = Limits(0.5);
  args.insert(args.end(), {"--server", base});
  last = RunHost(args, 20);
  ASSERT_EQ(last.exitCode, 0) << last.Describe();
  EXPECT_EQ(last.LoginFact("content"), "C");
  int stopped = 0;
  for (const std::string& line : last.log) stopped += line.find("script ran for 0.5 s without returning") != std::string::npos;
  EXPECT_EQ(stopped, 1) << last.Describe();
}

// With the watchdog off, --timeout still ends a run whose script never returns, by itself.
TEST_F(GuestScriptsTest, TimeoutEndsARunWhoseScriptNeverReturns) {
  ReleaseWithEntryCode("C", "1.0.2", "while true do end");
  std::vector<std::string> args = Limits(0);
  args.insert(args.end(), {"--server", base});
  const auto began = std::chrono::steady_clock::now();
  last = RunHost(args, 3);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  EXPECT_EQ(last.exitCode, 3) << last.Describe();
  EXPECT_LT(seconds, 10) << last.Describe();
  EXPECT_NE(last.err.find("Timed out after 3 s: "), std::string::npos) << last.err;
}

}  // namespace
}  // namespace holdfasts::e2e
