#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/runner_options.h"
#include "cli/cli_conventions.h"
#include "engine/core/settings.h"

namespace holdfasts {
namespace {

namespace fs = std::filesystem;

struct RunResult {
  int status;
  std::string output;
};

// Runs the real executable with the given flags; stdout and stderr together.
RunResult RunHost(const std::string& flags) {
  const std::string command = std::string(HOLDFASTS_BINARY_DIR) + "/app/holdfasts " + flags + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  const int raw = pclose(pipe);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, output};
}

class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("holdfasts-runner-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    nuvo::Settings::Get().Clear();
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
  fs::path dir;
};

// Flags override the settings file; settings keys are checked like flags.
TEST_F(RunnerTest, SettingsFileThenFlags) {
  const std::string settings = Write("s.json", R"({"platform":"iOS","network":"carrier","data":"from-file","fps":30})");
  RunnerOptions o;
  std::string error;
  const std::string path = settings;
  const char* argv[] = {"holdfasts", "--settings", path.c_str(), "--network", "none", "--frames=7"};
  ASSERT_EQ(ParseRunnerOptions(6, argv, o, error), ParseResult::Run) << error;
  EXPECT_EQ(o.platform, "iOS");
  EXPECT_EQ(o.network, "none");
  EXPECT_EQ(o.data, "from-file");
  EXPECT_EQ(o.fps, 30);
  EXPECT_EQ(o.frames, 7);
}

// Bad flags and bad settings files are refused with a message that says what is wrong.
TEST_F(RunnerTest, BadInputIsRefused) {
  const std::string notObject = Write("bad.json", "[1,2]");
  const std::string badValue = Write("badvalue.json", R"({"network":"satellite"})");
  const std::string badSyntax = Write("badsyntax.json", "{\n  \"server\": \"http://x\",\n  \"fps\" 30\n}\n");
  const std::string hugeNumber = Write("huge.json", R"({"fps": 1E99999})");
  struct Case {
    std::vector<std::string> args;
    std::string expect;
  } cases[] = {
      {{"--bogus"}, "unknown argument \"--bogus\""},
      {{"--frames"}, "--frames needs a number of frames"},
      {{"--fps"}, "--fps needs a number of frames per second"},
      {{"--log"}, "--log needs a file name"},
      {{"--network"}, "--network needs wifi, carrier or none"},
      {{"--frames", "ten"}, "--frames needs a whole number of frames (got ten)"},
      {{"--network", "satellite"}, "--network must be wifi, carrier or none (got satellite)"},
      {{"--platform", "android"}, "--platform must be Android, iOS or a player name such as LinuxPlayer (got android)"},
      {{"--server", "ftp://host"}, "--server needs an http:// or https:// address (got ftp://host)"},
      {{"--server", "http://127.0.0.1:80\n"}, "blank or a control character"},
      {{"--patch", "maybe"}, "--patch must be on or off (got maybe)"},
      {{"--answer", "sometimes"}, "--answer"},
      {{"--settings", (dir / "missing.json").string()}, "cannot read the settings file"},
      {{"--settings", notObject}, "is not a JSON object"},
      {{"--settings", badValue}, "settings file: --network must be wifi"},
      {{"--settings", badSyntax}, "badsyntax.json:3:10 is not valid JSON"},
      {{"--settings", hugeNumber}, "huge.json cannot be read: number overflow"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"holdfasts"};
    for (const auto& a : c.args) argv.push_back(a.c_str());
    RunnerOptions o;
    std::string error;
    EXPECT_EQ(ParseRunnerOptions(static_cast<int>(argv.size()), argv.data(), o, error), ParseResult::Error);
    EXPECT_NE(error.find(c.expect), std::string::npos) << error;
  }
}

// A settings value of the wrong JSON type stops the run naming the key and the type it takes; it is
// never turned into text ({"log": []} would write a file named "[]").
TEST_F(RunnerTest, WrongTypeSettingsAreRefused) {
  const struct {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"log": []})", R"("log" must be a text (in double quotes), not an array)"},
      {R"({"data": {"a": 1}})", R"("data" must be a text (in double quotes), not an object)"},
      {R"({"server": null})", R"("server" must be a text (in double quotes), not null)"},
      {R"({"platform": true})", R"("platform" must be a text (in double quotes), not a boolean)"},
      {R"({"app_url": 5})", R"("app_url" must be a text (in double quotes), not a whole number)"},
      {R"({"frames": "7"})", R"("frames" must be a whole number, not a text)"},
      {R"({"fps": 2.5})", R"("fps" must be a whole number, not a number)"},
      {R"({"prefetch": [4]})", R"("prefetch" must be a whole number, not an array)"},
      {R"({"timeout": "1"})", R"("timeout" must be a number, not a text)"},
      {R"({"patch": 1})", R"("patch" must be "on", "off", true or false, not a whole number)"},
      {R"({"window": "yes"})", R"("window" must be true or false, not a text)"},
      {R"({"wechat": "x"})", R"("wechat" must be an object, not a text)"},
  };
  for (const auto& c : cases) {
    const std::string file = Write("types.json", c.json);
    const char* argv[] = {"holdfasts", "--settings", file.c_str()};
    RunnerOptions o;
    std::string error;
    EXPECT_EQ(ParseRunnerOptions(3, argv, o, error), ParseResult::Error) << c.json;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.json << " gave " << error;
  }
  // The right types still pass, a number for "timeout" and a boolean for "patch" among them.
  const std::string good = Write("good.json", R"({"log": "run.log", "frames": 3, "timeout": 0.5, "patch": false, "window": false})");
  const char* argv[] = {"holdfasts", "--settings", good.c_str()};
  RunnerOptions o;
  std::string error;
  EXPECT_EQ(ParseRunnerOptions(3, argv, o, error), ParseResult::Run) << error;
  EXPECT_EQ(o.logFile, "run.log");
  EXPECT_FALSE(o.patch);
}

// A settings key that nobody reads is a warning naming the key it was probably meant to be; the run
// goes on with the known keys.
TEST_F(RunnerTest, UnknownSettingsKeysAreWarnedAbout) {
  const std::string file = Write("typos.json", R"({"severr":"http://x","platfrom":"iOS","zzzzzz":1,"fps":30,"wechat":{}})");
  const char* argv[] = {"holdfasts", "--settings", file.c_str()};
  RunnerOptions o;
  std::string error;
  testing::internal::CaptureStderr();
  EXPECT_EQ(ParseRunnerOptions(3, argv, o, error), ParseResult::Run) << error;
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_EQ(o.fps, 30);
  EXPECT_NE(warnings.find("unknown key \"severr\" (did you mean \"server\"?)"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("unknown key \"platfrom\" (did you mean \"platform\"?)"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("unknown key \"zzzzzz\"; it is ignored"), std::string::npos) << warnings;
  EXPECT_EQ(warnings.find("\"fps\""), std::string::npos) << warnings;
  EXPECT_EQ(warnings.find("wechat"), std::string::npos) << warnings;
}

// The executable: --help (and -h) lists every flag and exits 0, --version names the program; an unknown
// flag exits 2 with the usage wording the tools share.
TEST_F(RunnerTest, HelpAndUsageErrors) {
  const RunResult help = RunHost("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* flag : {"--settings", "--resources", "--package", "--data", "--platform", "--network", "--scene",
                           "--until-scene", "--frames", "--timeout", "--log"})
    EXPECT_NE(help.output.find(flag), std::string::npos) << flag;
  EXPECT_EQ(RunHost("-h").output, help.output);
  const RunResult version = RunHost("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.output.starts_with("holdfasts ")) << version.output;
  const RunResult nope = RunHost("--nope");
  EXPECT_EQ(nope.status, 2);
  EXPECT_NE(nope.output.find("holdfasts: unknown argument \"--nope\"\nRun 'holdfasts --help' to see the flags."),
            std::string::npos)
      << nope.output;
  // The flags' column never runs into the descriptions: at least two blanks, or the description on
  // the next line.
  std::vector<std::string> lines;
  std::istringstream text(help.output);
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  const std::size_t column = holdfasts::cli::kHelpColumn;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!line.starts_with("  --")) continue;
    if (line.find("  ", 2) == std::string::npos) {  // the flag alone: its description on the next line
      EXPECT_TRUE(i + 1 < lines.size() && lines[i + 1].starts_with(std::string(column, ' '))) << line;
    } else {
      EXPECT_TRUE(line.size() > column && line.substr(column - 2, 2) == "  " && line[column] != ' ') << line;
    }
  }
}

// The runner loads the first scene, stops after the scene named by --until-scene, and writes
// every log line to --log with its kind.
TEST_F(RunnerTest, RunsToAScene) {
  const std::string log = (dir / "run.log").string();
  const RunResult r = RunHost("--quiet --scene Sample --until-scene Sample --data " + (dir / "data").string() +
                              " --log " + log + " --timeout 20");
  EXPECT_EQ(r.status, 0) << r.output;
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("[info] Scene loaded: Sample\n"), std::string::npos) << text.str();
}

// A pointer script counts frames: with --input and no --fps the run goes at 60 frames a second
// (60 frames take a second, where uncapped they take a few ms); --fps still decides when given.
TEST_F(RunnerTest, PointerScriptRunsAtSixtyFramesASecond) {
  const std::string script = Write("clicks.txt", "1 down 5 5\n2 up 5 5\n");
  const std::string flags = "--quiet --scene Sample --frames 60 --data " + (dir / "data").string();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunHost(flags + " --input " + script).status, 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));

  struct Case {
    std::vector<const char*> args;
    int fps;
  } cases[] = {
      {{}, 0}, {{"--input", "x.txt"}, 60}, {{"--input", "x.txt", "--fps", "0"}, 0}, {{"--input", "x.txt", "--fps=25"}, 25},
      {{"--fps", "30"}, 30},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"holdfasts"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    RunnerOptions o;
    std::string error;
    ASSERT_EQ(ParseRunnerOptions(static_cast<int>(argv.size()), argv.data(), o, error), ParseResult::Run) << error;
    EXPECT_EQ(FrameRate(o), c.fps) << c.args.size();
  }
}

// A missing first scene exits 1; a run that cannot finish exits 3 at --timeout.
TEST_F(RunnerTest, MissingSceneAndTimeout) {
  const std::string data = " --quiet --data " + (dir / "data").string();
  EXPECT_EQ(RunHost("--scene NoSuchScene" + data).status, 1);
  const RunResult timedOut = RunHost("--scene Sample --fps 50 --timeout 0.2 --data " + (dir / "data").string());
  EXPECT_EQ(timedOut.status, 3);
  EXPECT_NE(timedOut.output.find("Timed out after 0.2 s"), std::string::npos) << timedOut.output;
}

}  // namespace
}  // namespace holdfasts
