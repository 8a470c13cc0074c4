// The `holdfasts` executable: the game host, headless on a desktop standing in for a phone.

#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "app/runner.h"
#include "cli/cli_conventions.h"

int main(int argc, char** argv) {
  holdfasts::RunnerOptions options;
  std::string error;
  switch (holdfasts::ParseRunnerOptions(argc, argv, options, error)) {
    case holdfasts::ParseResult::Help:
      std::cout << holdfasts::RunnerHelpText();
      return 0;
    case holdfasts::ParseResult::Version:
      std::cout << "holdfasts " << holdfasts::cli::ToolVersion() << "\n";
      return 0;
    case holdfasts::ParseResult::Error:
      return holdfasts::cli::ReportUsageError("holdfasts", error);
    case holdfasts::ParseResult::Run:
      break;
  }
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv[0]);
  holdfasts::Runner runner(exe.parent_path().string());
  return runner.Run(options);
}
