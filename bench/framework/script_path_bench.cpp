// The scripts' path guard's cost: 10,000 SafeReadAllText calls of a small file in the writable data
// folder made by a script (through the registration, which asks nuvo::ScriptPathGuard first) against
// the same calls made from C++, which are not checked; and the check alone. The difference per call
// is the guard's cost with the binding's (the host's budget for it is 5 µs).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/host_context.h"
#include "engine/core/log.h"
#include "engine/core/module_list.h"
#include "engine/io/script_path_guard.h"
#include "engine/lua/lua_env.h"
#include "framework/game_utility.h"
#include "framework/register_framework.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCalls = 10000;

class Folder {
 public:
  Folder() {
    nuvo::Log::SetConsole(false);
    std::string pattern = (fs::temp_directory_path() / "holdfasts-bench-paths-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    context_.paths.writable = (dir_ / "data").string();
    context_.paths.packaged = (dir_ / "package").string();
    fs::create_directories(dir_ / "data" / "saves");
    std::ofstream(dir_ / "data" / "saves" / "slot.txt") << "a small save of one line";
    file_ = (dir_ / "data" / "saves" / "slot.txt").string();
  }
  ~Folder() { fs::remove_all(dir_); }
  const std::string& File() const { return file_; }

 private:
  nuvo::HostContext context_;
  nuvo::HostContext::Use use_{context_};
  fs::path dir_;
  std::string file_;
};

void BM_SafeReadAllTextFromScript(benchmark::State& state) {
  Folder folder;
  nuvo::ModuleList{Zel_Framework::FrameworkModule()}.RegisterScriptTypes();  // once, however many runs
  nuvo::LuaEnv env;
  env.Global().Set("FILE", folder.File());
  const std::string loop = "for i = 1, " + std::to_string(kCalls) + " do GameUtility.SafeReadAllText(FILE) end";
  for (auto _ : state) env.DoString(loop);
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_SafeReadAllTextFromScript)->Unit(benchmark::kMillisecond);

void BM_SafeReadAllTextFromCpp(benchmark::State& state) {
  Folder folder;
  for (auto _ : state)
    for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(GameUtility::SafeReadAllText(folder.File()));
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_SafeReadAllTextFromCpp)->Unit(benchmark::kMillisecond);

void BM_PathCheckAlone(benchmark::State& state) {
  Folder folder;
  for (auto _ : state)
    for (int i = 0; i < kCalls; ++i)
      benchmark::DoNotOptimize(
          nuvo::ScriptPathGuard::Allows("SafeReadAllText", folder.File(), nuvo::ScriptPathGuard::Access::Read));
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_PathCheckAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
