// Downloaded scripts are guests: a patched release whose scripts reach for the rest of the device,
// served by the real holdfasts-server to the real runner. Each reach is refused with its line,
// nothing outside the game's folders changes, and the game goes on to the login scene.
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
// error line, the folder beside the game is untouched, and the login scene is reached.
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

}  // namespace
}  // namespace holdfasts::e2e
