// The `holdfasts` executable: the game host, headless on a desktop standing in for a phone.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "app/runner.h"
#include "cli/cli_conventions.h"

// AddressSanitizer's leak check runs at exit: such a build ends the ordinary way.
#if defined(__SANITIZE_ADDRESS__)
#define HOLDFASTS_LEAK_CHECK_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOLDFASTS_LEAK_CHECK_AT_EXIT 1
#endif
#endif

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
  int status = 0;
  {
    holdfasts::Runner runner(exe.parent_path().string());
    status = runner.Run(options);
  }
#if HOLDFASTS_LEAK_CHECK_AT_EXIT
  return status;
#else
  // The run is over: the scenes were torn down (every script's OnDestroy ran), the install report
  // was let finish and the log file closed. What is left is process-wide state (the script
  // registry, caches, the HTTP library) whose destructors and exit handlers only give memory back,
  // which the kernel does anyway: the output streams are flushed and the process ends here.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  _exit(status);
#endif
}
