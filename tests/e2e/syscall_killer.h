#pragma once
// Runs a program under ptrace and kills it with SIGKILL at the entry of its N-th system call that
// changes a file under one folder (open for writing, write, truncate, rename, link, unlink, mkdir,
// rmdir, sync): a crash placed exactly, and repeatable, between any two steps of the program's
// writes. With N = 0 it only counts, so a first run tells how many kill points the road has.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace holdfasts::e2e {

struct KillRun {
  int exitCode = -1;        // 128 + SIGKILL when it was killed
  bool killed = false;      // the N-th change was reached
  int changes = 0;          // changes seen (up to the kill)
  std::string lastChange;   // "rename /.../x -> /.../y" of the kill point
  std::vector<std::string> seen;  // every change, in order, when only counting (kill point 0)
};

class SyscallKiller {
 public:
  // `watched`: the folder whose changes count. Output goes to the given files.
  SyscallKiller(std::vector<std::string> argv, std::filesystem::path watched, std::filesystem::path outFile,
                std::filesystem::path errFile);
  // Runs the program to its end, or to the kill at change `killAt` (0: never); gives up after
  // `timeout` (the program is killed then too, and exitCode is -1).
  KillRun Run(int killAt, std::chrono::milliseconds timeout);

 private:
  std::vector<std::string> argv_;
  std::string watched_;
  std::filesystem::path outFile_, errFile_;
};

}  // namespace holdfasts::e2e
