// The log capture's file writing: 10,000 messages logged in one frame with writing on, and the
// frame tick that writes them (one open, write and close per message, as OutLog keeps every
// entry on disk once its tick has run), against fprintf + fflush of the same lines to one open
// file. Each runs on tmpfs (/dev/shm) and on the disk (the system's temporary folder). The parts
// show where the time goes: queueing the messages, open + close alone, one LogFile entry.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "diagnostics/log_file.h"
#include "diagnostics/out_log.h"
#include "engine/core/application.h"
#include "engine/core/frame_loop.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMessages = 10000;

// Log lines of a running game: about 90 bytes, some of them Chinese, each different.
const std::vector<std::string>& Messages() {
  static const std::vector<std::string> messages = [] {
    std::vector<std::string> out;
    out.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i)
      out.push_back("[battle] round " + std::to_string(i) + ": 玩家 guest-1001 used skill 火球 on target " +
                    std::to_string(i * 7 % 97) + " for " + std::to_string(i % 500) + " damage");
    return out;
  }();
  return messages;
}

// A scratch folder on tmpfs or on the disk, removed at exit.
class Folder {
 public:
  explicit Folder(const fs::path& base) : path_(base / ("holdfasts-outlog-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

const fs::path& Base(int where) {
  static const fs::path tmpfs = "/dev/shm";
  static const fs::path disk = fs::temp_directory_path();
  return where == 0 ? tmpfs : disk;
}

void Label(benchmark::State& state) { state.SetLabel(state.range(0) == 0 ? "tmpfs" : "disk"); }

// The file's size after the last round, and the messages written per second.
void SetBytes(benchmark::State& state, const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  state.counters["file_bytes"] = static_cast<double>(ec ? 0 : size);
  state.counters["messages"] = benchmark::Counter(kMessages, benchmark::Counter::kIsIterationInvariantRate);
}

// An OutLog with writing on in a scene of its own, started; the log goes nowhere else.
class Capture {
 public:
  explicit Capture(const fs::path& folder) {
    nuvo::Log::SetConsole(false);
    nuvo::Application::SetWritableDataPath(folder.string());
    OutLog::ClearShared();
    log_ = nuvo::GameObject::Create("OutLog")->AddComponent<OutLog>();
    log_->needwrite = true;
    nuvo::FrameLoop::RunFrame();  // Start: the marker line is queued
    nuvo::FrameLoop::RunFrame();  // and written
  }
  ~Capture() {
    nuvo::SceneManager::Get().Reset();
    OutLog::ClearShared();
  }
  fs::path File() const { return log_->OutPath(); }

 private:
  OutLog* log_ = nullptr;
};

// The whole frame: 10,000 messages logged (each queued by OutLog's receiver), then the frame
// tick writes them.
void BM_OutLogFrame(benchmark::State& state) {
  Folder folder(Base(static_cast<int>(state.range(0))));
  Capture capture(folder.Path());
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(capture.File());
    state.ResumeTiming();
    for (const std::string& m : Messages()) nuvo::Log::Info(m);
    nuvo::FrameLoop::RunFrame();
  }
  if (OutLog::QueuedForFile() != 0) state.SkipWithError("messages left unwritten");
  SetBytes(state, capture.File());
  Label(state);
}
BENCHMARK(BM_OutLogFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Only the logging: 10,000 messages through the engine's log into OutLog's queue.
void BM_OutLogQueue(benchmark::State& state) {
  Folder folder(Base(0));
  Capture capture(folder.Path());
  for (auto _ : state) {
    for (const std::string& m : Messages()) nuvo::Log::Info(m);
    state.PauseTiming();
    OutLog::ClearShared();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OutLogQueue)->Unit(benchmark::kMillisecond);

// One LogFile entry per message: open, fstat, writev, close.
void BM_LogFileAppend(benchmark::State& state) {
  Folder folder(Base(static_cast<int>(state.range(0))));
  const std::string file = (folder.Path() / "outLog.txt").string();
  std::string error;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(file);
    state.ResumeTiming();
    for (const std::string& m : Messages())
      if (!LogFile::AppendLine(file, m, error)) state.SkipWithError(error.c_str());
  }
  SetBytes(state, file);
  Label(state);
}
BENCHMARK(BM_LogFileAppend)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Opening and closing the file alone, 10,000 times: the price of the per-message open and close.
void BM_OpenClose(benchmark::State& state) {
  Folder folder(Base(static_cast<int>(state.range(0))));
  const std::string file = (folder.Path() / "outLog.txt").string();
  for (auto _ : state)
    for (int i = 0; i < kMessages; ++i) {
      const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
      if (fd < 0) state.SkipWithError("cannot open");
      ::close(fd);
    }
  Label(state);
}
BENCHMARK(BM_OpenClose)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The baseline: the same lines with fprintf + fflush to one file opened once.
void BM_FprintfFflush(benchmark::State& state) {
  Folder folder(Base(static_cast<int>(state.range(0))));
  const std::string file = (folder.Path() / "outLog.txt").string();
  for (auto _ : state) {
    std::FILE* f = std::fopen(file.c_str(), "w");
    if (f == nullptr) state.SkipWithError("cannot open");
    for (const std::string& m : Messages()) {
      std::fprintf(f, "%s\n", m.c_str());
      std::fflush(f);
    }
    std::fclose(f);
  }
  SetBytes(state, file);
  Label(state);
}
BENCHMARK(BM_FprintfFflush)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
