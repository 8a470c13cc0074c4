// Log capture: the file's bytes, the queue, the screen lines and the script-visible Log.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "diagnostics/diagnostics_component_types.h"
#include "diagnostics/out_log.h"
#include "diagnostics/register_diagnostics.h"
#include "engine/core/application.h"
#include "engine/core/frame_loop.h"
#include "engine/core/game_object.h"
#include "engine/core/module_list.h"
#include "engine/lua/lua_env.h"
#include "engine/render/screen.h"
#include "engine/ui/gui.h"
#include "tests/engine/core/engine_fixture.h"
#include "tests/support/lua_chunks.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using holdfasts::test::ReadFileText;

const std::string kBom = "\xEF\xBB\xBF";

class OutLogTest : public nuvo::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    OutLog::ClearShared();
    nuvo::Application::SetWritableDataPath(dir.Path().string());
  }
  void TearDown() override {
    EngineTest::TearDown();
    OutLog::ClearShared();
    nuvo::GUI::BeginPass();
    nuvo::Screen::SetSize(nuvo::Screen::kDefaultWidth, nuvo::Screen::kDefaultHeight);
    nuvo::Application::SetWritableDataPath({});
  }

  // An OutLog on a scene object, started by the first frame (which also writes the marker).
  OutLog* Started(bool needwrite) {
    OutLog* log = nuvo::GameObject::Create("OutLog")->AddComponent<OutLog>();
    log->needwrite = needwrite;
    Frames(1);
    return log;
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) nuvo::FrameLoop::RunFrame();
  }
  fs::path File() const { return dir / "outLog.txt"; }
  int CountErrors(const std::string& prefix) const {
    int n = 0;
    for (const auto& [type, text] : lines) n += type == nuvo::LogType::Error && text.starts_with(prefix) ? 1 : 0;
    return n;
  }

  holdfasts::test::TempDir dir{"outlog"};
};

// With writing on: the old file is gone, the new one begins with the byte-order mark and the
// marker, and holds one entry per message (text only, a line feed after each, line breaks kept).
TEST_F(OutLogTest, WritesOneEntryPerMessage) {
  dir.WriteFile("outLog.txt", "from an earlier run\n");
  OutLog* log = Started(true);
  EXPECT_EQ(log->OutPath(), dir.Path().string() + "/outLog.txt");
  EXPECT_EQ(ReadFileText(File()), kBom + "OutLogStart\n");

  nuvo::Log::Info("plain");
  nuvo::Log::Warning("a warning");
  nuvo::Log::Exception("first line\nsecond line", "trace: f()");
  nuvo::Log::Info("twice");
  nuvo::Log::Info("twice");
  EXPECT_EQ(OutLog::QueuedForFile(), 5u);
  Frames(1);
  EXPECT_EQ(OutLog::QueuedForFile(), 0u);
  EXPECT_EQ(ReadFileText(File()), kBom + "OutLogStart\nplain\na warning\nfirst line\nsecond line\ntwice\ntwice\n");
}

// A file removed while the game runs is made again, with the byte-order mark.
TEST_F(OutLogTest, ANewFileGetsTheByteOrderMarkAgain) {
  Started(true);
  fs::remove(File());
  nuvo::Log::Info("after removal");
  Frames(1);
  EXPECT_EQ(ReadFileText(File()), kBom + "after removal\n");
}

// With writing off no file is made, deleted or written, and nothing is queued for one.
TEST_F(OutLogTest, WritingOffTouchesNoFileAndQueuesNothing) {
  dir.WriteFile("outLog.txt", "kept");
  OutLog* log = Started(false);
  for (int i = 0; i < 1000; ++i) nuvo::Log::Info("message " + std::to_string(i));
  Frames(2);
  EXPECT_EQ(OutLog::QueuedForFile(), 0u);
  EXPECT_EQ(ReadFileText(File()), "kept");
  EXPECT_EQ(log->OutPath(), "");
}

// Errors and exceptions add two screen lines each (message, then stack trace, even an empty
// one); warnings and information lines add none. The screen keeps the newest 21.
TEST_F(OutLogTest, ErrorsBecomeScreenLines) {
  Started(false);
  nuvo::Log::Warning("a warning");
  nuvo::Log::Info("information");
  nuvo::Log::Error("no trace");
  EXPECT_EQ(OutLog::ScreenLines(), (std::vector<std::string>{"no trace", ""}));

  for (int i = 0; i < 30; ++i) nuvo::Log::Exception("error " + std::to_string(i), "trace " + std::to_string(i));
  const std::vector<std::string> screen = OutLog::ScreenLines();
  ASSERT_EQ(screen.size(), OutLog::kScreenLines);
  // 62 lines were added; the newest 21 begin with the trace of error 19.
  EXPECT_EQ(screen.front(), "trace 19");
  EXPECT_EQ(screen[1], "error 20");
  EXPECT_EQ(screen.back(), "trace 29");
}

// The drawing pass draws the screen lines as red labels of size 20, oldest first, one below the
// other from the top-left corner; a stack trace of several lines takes as many lines.
TEST_F(OutLogTest, DrawsTheScreenLinesInRed) {
  nuvo::Screen::SetSize(800, 600);
  Started(false);
  nuvo::Log::Exception("boom", "f()\ng()");
  nuvo::Log::Warning("not shown");
  Frames(1);
  const auto labels = nuvo::GUI::Labels();
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].text, "boom");
  EXPECT_EQ(labels[1].text, "f()\ng()");
  EXPECT_EQ(labels[0].position.x, 0);
  EXPECT_EQ(labels[0].position.y, 0);
  EXPECT_EQ(labels[1].position.y, labels[0].position.YMax());
  EXPECT_EQ(labels[1].position.height, 2 * labels[0].position.height);
  for (const auto& label : labels) {
    EXPECT_EQ(label.style.fontSize, OutLog::kFontSize);
    EXPECT_EQ(label.TextColor(), (nuvo::Color{1, 0, 0, 1}));
  }
}

// A file that cannot be written keeps the messages queued; writing is tried each frame tick and
// the failure logged once per streak; once the file can be written everything arrives, the error
// line included (it was captured too).
TEST_F(OutLogTest, AnUnwritableFileIsRetriedNextTick) {
  Started(true);
  const std::string failure = "OutLog: cannot write the log file";
  fs::remove(File());
  fs::create_directory(File());  // a folder where the file belongs: opening it fails
  nuvo::Log::Info("kept 1");
  nuvo::Log::Info("kept 2");
  Frames(5);
  EXPECT_EQ(CountErrors(failure), 1);
  EXPECT_EQ(OutLog::QueuedForFile(), 3u);

  fs::remove(File());
  Frames(1);
  const std::string text = ReadFileText(File());
  EXPECT_TRUE(text.starts_with(kBom + "kept 1\nkept 2\n" + failure)) << text;
  EXPECT_EQ(OutLog::QueuedForFile(), 0u);

  fs::remove(File());
  fs::create_directory(File());
  nuvo::Log::Info("kept 3");
  Frames(3);
  EXPECT_EQ(CountErrors(failure), 2);  // a new streak, a new line
}

// A full disk takes part of an entry: the file is cut back to the entry's start, and the retry
// writes the entry once, whole, after the previous one (the limit on file size stands in for the
// disk, which makes the write stop part-way as a full disk does).
TEST_F(OutLogTest, AnEntryCutShortByAFullDiskIsWrittenWholeOnRetry) {
  Started(true);
  const std::string before = ReadFileText(File());
  ASSERT_EQ(before, kBom + "OutLogStart\n");
  const std::string entry(200, 'e');
  {
    struct FileSizeLimit {
      rlimit old{};
      void (*oldSignal)(int) = std::signal(SIGXFSZ, SIG_IGN);
      explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limited = old;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
      }
      ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldSignal);
      }
    } full(before.size() + 50);
    nuvo::Log::Info(entry);
    Frames(2);
    EXPECT_EQ(ReadFileText(File()), before);
  }
  Frames(1);
  const std::string text = ReadFileText(File());
  EXPECT_TRUE(text.starts_with(before + entry + "\nOutLog: cannot write the log file")) << text;
}

// An old file that cannot be deleted ends the start: the log is not captured at all.
TEST_F(OutLogTest, AnUndeletableOldFileStopsTheCapture) {
  dir.WriteFile("outLog.txt/inside", "a folder in the way");
  Started(true);
  EXPECT_EQ(CountErrors("OutLog: cannot delete the log file of an earlier run"), 1);
  nuvo::Log::Error("not captured");
  Frames(1);
  EXPECT_TRUE(OutLog::ScreenLines().empty());
  EXPECT_EQ(OutLog::QueuedForFile(), 0u);
}

// A destroyed OutLog first writes what the last frame logged, then receives nothing more.
TEST_F(OutLogTest, ADestroyedOutLogWritesTheRestAndStopsReceiving) {
  Started(true);
  nuvo::Log::Info("last words");
  nuvo::SceneManager::Get().Reset();  // as at the end of a run: no frame tick in between
  EXPECT_EQ(ReadFileText(File()), kBom + "OutLogStart\nlast words\n");
  nuvo::Log::Error("after destruction");
  EXPECT_TRUE(OutLog::ScreenLines().empty());
  EXPECT_EQ(OutLog::QueuedForFile(), 0u);
}

// The scene data sets needwrite; anything but true or false is refused when the scene loads.
TEST_F(OutLogTest, SceneDataSetsWriting) {
  RegisterDiagnosticsComponentTypes();
  scenes["On"] = R"({"name": "On", "objects": [{"name": "OutLog", "components": [{"type": "OutLog", "needwrite": true}]}]})";
  scenes["Bad"] = R"({"name": "Bad", "objects": [{"name": "OutLog", "components": [{"type": "OutLog", "needwrite": "yes"}]}]})";
  EXPECT_FALSE(nuvo::SceneManager::Get().LoadSceneNow("Bad"));
  ASSERT_TRUE(nuvo::SceneManager::Get().LoadSceneNow("On"));
  Frames(1);
  EXPECT_EQ(ReadFileText(File()), kBom + "OutLogStart\n");
  // The object survives the next scene load, and so does the capture.
  scenes["Next"] = R"({"name": "Next", "objects": []})";
  ASSERT_TRUE(nuvo::SceneManager::Get().LoadSceneNow("Next"));
  nuvo::Log::Info("next scene");
  Frames(1);
  EXPECT_EQ(ReadFileText(File()), kBom + "OutLogStart\nnext scene\n");
}

// Scripts call OutLog.Log with any values: their texts joined with ", ".
TEST_F(OutLogTest, ScriptsJoinValuesIntoOneLine) {
  nuvo::ModuleList{DiagnosticsModule()}.RegisterScriptTypes();
  nuvo::LuaEnv env;
  holdfasts::test::EvalChunk(env, R"(
    OutLog.Log(1, "x")
    OutLog.Log()
    OutLog.Log("a", nil, true, 2.5, setmetatable({}, {__tostring = function() return "T" end}))
    OutLog.Log(setmetatable({}, {__tostring = function() error("no text") end}))
    OutLog.Log("end", nil)
    local many = {}
    for i = 1, 40 do many[i] = i end
    OutLog.Log(table.unpack(many))
  )");
  std::string forty = "1";
  for (int i = 2; i <= 40; ++i) forty += ", " + std::to_string(i);
  EXPECT_EQ(OutLog::ScreenLines(), (std::vector<std::string>{"1, x", "", "a, , true, 2.5, T", "(table)", "end, ", forty}));
}

}  // namespace
