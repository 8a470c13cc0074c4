/*
 * Starts programs with posix_spawn and follows each by its pid until it ends. Running() does the
 * waitpid polling and keeps the decoded result in status_; Signal, Wait and Terminate go through
 * it, so once the child is reaped they work from the stored status. RunProgram takes one child
 * from its start to its collected output, and WaitForFile polls in the same way for a file.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace holdfasts::test {

ChildProcess::ChildProcess(std::vector<std::string> argv, const std::filesystem::path& stdoutFile,
                           const std::filesystem::path& stderrFile) {
  if (argv.empty()) throw std::invalid_argument("ChildProcess needs a program");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::string out = stdoutFile.empty() ? "/dev/null" : stdoutFile.string();
  const std::string err = stderrFile.empty() ? "/dev/null" : stderrFile.string();
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

  // The child starts with default signal dispositions and an empty mask, whatever the test blocked.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // The pointers lead into the strings of argv, a by-value parameter that outlives the spawn; the
  // null entry ends the list.
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  const int rc = posix_spawn(&pid_, argv[0].c_str(), &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number instead of setting errno, so rc itself goes to strerror.
  if (rc != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !status_) Terminate(std::chrono::seconds(5));
}

bool ChildProcess::Running() {
  if (status_ || pid_ <= 0) return false;
  int status = 0;
  const pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == 0) return true;
  // An exit code of 3 is stored as 3, an end by SIGKILL (9) as 128 + 9 = 137. A waitpid error is
  // stored as -1, so later calls stop asking.
  if (r == pid_) status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  else status_ = -1;
  return false;
}

void ChildProcess::Signal(int signal) {
  // A child that has ended but was not reaped still holds its pid, so after Running() returns true
  // the number cannot belong to another process.
  if (Running()) kill(pid_, signal);
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (Running()) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status_;
}

int ChildProcess::Terminate(std::chrono::milliseconds grace) {
  Signal(SIGTERM);
  if (auto status = Wait(grace)) return *status;
  Signal(SIGKILL);
  return Wait(std::chrono::seconds(10)).value_or(-1);
}

ProgramRun RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
                      std::chrono::milliseconds timeout) {
  static std::atomic<int> counter = 0;
  const std::string stem = "run-" + std::to_string(++counter);
  const std::filesystem::path out = workDir / (stem + ".out");
  const std::filesystem::path err = workDir / (stem + ".err");
  ProgramRun run;
  {
    // The block ends the child before its files are read: after a time-out the destructor stops it
    // here.
    ChildProcess child(argv, out, err);
    run.exitCode = child.Wait(timeout).value_or(-1);
  }
  run.out = ReadFileText(out);
  run.err = ReadFileText(err);
  return run;
}

bool WaitForFile(const std::filesystem::path& path, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    // On an error file_size returns the largest value, which is above 0, so ec must be checked as
    // well.
    if (std::filesystem::file_size(path, ec) > 0 && !ec) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace holdfasts::test
