// `cmake --install` of this build tree into a fresh prefix, and the installed programs run from there:
// the runner through its link in bin/ (it must still find its files in lib/holdfasts/), the two tools'
// --version, the manual pages.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace holdfasts::test {
namespace {

namespace fs = std::filesystem;

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ProgramRun install = RunProgram(
        {HOLDFASTS_CMAKE_COMMAND, "--install", HOLDFASTS_BINARY_DIR, "--prefix", prefix_.string()}, dir_.Path());
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
  }

  TempDir dir_{"install"};
  const fs::path prefix_ = dir_ / "prefix";
};

// The runner lives in lib/holdfasts/ with everything it finds beside itself; bin/holdfasts is a
// relative link to it, and started through that link it still reaches the login scene from the
// installed resources and packaged data.
TEST_F(InstallTest, RunnerStartedThroughItsLinkReachesTheLoginScene) {
  const fs::path app = prefix_ / "lib/holdfasts";
  for (const char* file : {"holdfasts", "holdfasts-bridge.jar", "libholdfasts-webview.so", "resources/Scenes/LogInScene.scene.json",
                           "resources/Fonts/wqy-microhei.ttc", "PackagedData/AssetBundles/version.txt"})
    EXPECT_TRUE(fs::is_regular_file(app / file)) << file;
  const fs::path link = prefix_ / "bin/holdfasts";
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "../lib/holdfasts/holdfasts");

  const fs::path log = dir_ / "run.log";
  const ProgramRun run = RunProgram({link.string(), "--patch", "off", "--until-scene", "LogInScene", "--data",
                                     (dir_ / "data").string(), "--log", log.string(), "--quiet", "--timeout", "30"},
                                    dir_.Path());
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(ReadFileText(log).find("[info] Scene loaded: LogInScene\n"), std::string::npos) << ReadFileText(log);
}

// The tools sit in bin/ and answer --version; each program has its manual page, written from its
// --help, and the content tool's carries every command's arguments.
TEST_F(InstallTest, ToolsAnswerVersionAndEveryProgramHasItsManualPage) {
  for (const char* tool : {"holdfasts-content", "holdfasts-server"}) {
    const ProgramRun run = RunProgram({(prefix_ / "bin" / tool).string(), "--version"}, dir_.Path());
    EXPECT_EQ(run.exitCode, 0) << tool << ": " << run.err;
    EXPECT_EQ(run.out, std::string(tool) + " " HOLDFASTS_VERSION "\n");
  }
  struct Page {
    const char* program;
    std::vector<std::string> contains;
  };
  const Page pages[] = {
      {"holdfasts", {R"(\-\-until\-scene)", R"(.SH "SEE ALSO")"}},
      {"holdfasts-content", {".SS publish", R"(\-\-platform)", ".SS keygen"}},
      {"holdfasts-server", {R"(\-\-cdn)", R"(\-\-listen)"}},
  };
  for (const Page& page : pages) {
    const fs::path file = prefix_ / "share/man/man1" / (std::string(page.program) + ".1.gz");
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    const ProgramRun text = RunProgram({HOLDFASTS_GZIP, "-dc", file.string()}, dir_.Path());
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find(".SH NAME\n" + std::string(page.program) + R"( \- )"), std::string::npos) << text.out;
    for (const std::string& part : page.contains)
      EXPECT_NE(text.out.find(part), std::string::npos) << page.program << " lacks " << part;
  }
}

}  // namespace
}  // namespace holdfasts::test
