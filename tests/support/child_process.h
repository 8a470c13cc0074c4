#pragma once
// A program started by a test (holdfasts-server, nginx, the host): output to files, stopped by its pid.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace holdfasts::test {

// Owns one child process; the destructor terminates it if it still runs.
class ChildProcess {
 public:
  // argv[0] is the program path. Standard output and error go to the given files (or /dev/null);
  // standard input is /dev/null. Throws when the program cannot be started.
  explicit ChildProcess(std::vector<std::string> argv, const std::filesystem::path& stdoutFile = {},
                        const std::filesystem::path& stderrFile = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running();
  // Sends a signal to the child (by pid only).
  void Signal(int signal);
  // Waits for the child to end; its exit code, or 128+signal when a signal ended it; none on timeout.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  // SIGTERM, then SIGKILL after `grace`; returns the exit status as Wait does.
  int Terminate(std::chrono::milliseconds grace = std::chrono::seconds(10));

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// How a program run to its end ended, and what it printed.
struct ProgramRun {
  int exitCode = -1;  // as ChildProcess::Wait gives it; -1 when it was still running at the time-out
  std::string out;
  std::string err;
};

// Runs argv to its end (stopped after `timeout`); its standard output and error pass through files
// in `workDir`, named after a counter so that runs never share one.
ProgramRun RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
                      std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Waits until `path` exists and is not empty; false after `timeout`.
bool WaitForFile(const std::filesystem::path& path, std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace holdfasts::test
