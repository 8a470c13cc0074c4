// The scripts' path guard: where a path really leads (dot-dot segments, absolute forms, links, a
// dot-dot after a folder that does not exist yet) decides, against the installed context's folders.
#include "engine/io/script_path_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/host_context.h"
#include "engine/core/log.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using nuvo::ScriptPathGuard;
using Access = ScriptPathGuard::Access;

namespace {

class ScriptPathGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context.paths.writable = (dir / "data").string();
    context.paths.packaged = (dir / "package").string();
    context.paths.resources = (dir / "resources").string();
    dir.WriteFile("data/save.txt", "s");
    dir.WriteFile("package/list.txt", "p");
    dir.WriteFile("resources/GameScripts/a.lua", "r");
    dir.WriteFile("outside/secret.txt", "x");
    fs::create_symlink(dir / "outside", dir / "data/link");
    id = nuvo::Log::AddReceiver([this](const std::string& text, const std::string&, nuvo::LogType type) {
      if (type == nuvo::LogType::Error) errors.push_back(text);
    });
  }
  void TearDown() override { nuvo::Log::RemoveReceiver(id); }

  holdfasts::test::TempDir dir{"guard"};
  nuvo::HostContext context;
  nuvo::HostContext::Use use{context};
  std::vector<std::string> errors;
  int id = 0;
};

TEST_F(ScriptPathGuardTest, JudgesWhereAPathLeads) {
  const std::string d = context.paths.writable;
  const std::string p = context.paths.packaged;
  const std::string r = context.paths.resources;
  const std::string o = (dir / "outside").string();
  struct Case {
    std::string path;
    Access access;
    bool allowed;
  } cases[] = {
      {d + "/save.txt", Access::Write, true},
      {d + "/new/folder/file.txt", Access::Write, true},
      {d + "/./a/../save.txt", Access::Remove, true},
      {d, Access::Write, true},                      // creating the folder itself
      {d, Access::Remove, false},                    // never deleting it
      {d + "/", Access::Remove, false},
      {d + "/../x.txt", Access::Write, false},       // ".." out of the folder
      {d + "/../../x.txt", Access::Read, false},
      {d + "x/file.txt", Access::Write, false},      // a sibling whose name begins alike
      {"/etc/hostname", Access::Read, false},        // absolute outside
      {o + "/secret.txt", Access::Read, false},
      {d + "/link/secret.txt", Access::Read, false},  // through a link
      {d + "/link", Access::Remove, false},
      {d + "/missing/../link/new.txt", Access::Write, false},  // ".." after a missing folder, then a link
      {p + "/list.txt", Access::Read, true},
      {p + "/list.txt", Access::Write, false},
      {p + "/list.txt", Access::Remove, false},
      {r + "/GameScripts/a.lua", Access::Read, true},
      {r + "/GameScripts/a.lua", Access::Write, false},
      {p + "/../data/save.txt", Access::Write, true},  // leads back inside
      {"", Access::Remove, true},                      // the operations' own "empty path" rule
  };
  for (const Case& c : cases) {
    errors.clear();
    EXPECT_EQ(ScriptPathGuard::Allows("Op", c.path, c.access), c.allowed) << c.path;
    EXPECT_EQ(errors.size(), c.allowed ? 0u : 1u) << c.path;
  }
}

// A relative path is judged from the working folder, as the operation would open it; the refusal
// is the one documented line, naming the operation and the path as the script gave it.
TEST_F(ScriptPathGuardTest, RelativePathsAndTheRefusalLine) {
  const fs::path before = fs::current_path();
  fs::current_path(dir.Path());
  context.paths.writable = "data";
  EXPECT_TRUE(ScriptPathGuard::Allows("SafeWriteAllText", "data/x.txt", Access::Write));
  EXPECT_FALSE(ScriptPathGuard::Allows("SafeWriteAllText", "outside/x.txt", Access::Write));
  fs::current_path(before);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "SafeWriteAllText refused: outside/x.txt is outside the game's folders");
}

}  // namespace
