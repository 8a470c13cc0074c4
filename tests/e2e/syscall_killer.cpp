/*
 * Runs a program as a ptrace child and follows its threads and forked children in one waitpid
 * loop, so that it can be killed at a chosen file change. Run prepares the arguments and
 * environment, forks, and then handles each stop by its kind: system call, ptrace event, a new
 * thread's first stop, or a signal. At a system call's entry the registers go to ChangeOf, which
 * reads the tracee's memory and its /proc links to build a "kind path" text. Run counts the text
 * when its path starts with watched_, the prefix the constructor prepared. A run with killAt 0
 * lists the changes, and a later run can use a position in that list as its killAt.
 */
#include "tests/e2e/syscall_killer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>

extern char** environ;

namespace holdfasts::e2e {
namespace {

// A NUL-terminated string of the traced process.
std::string ReadString(pid_t tid, unsigned long long address) {
  // Reads 256 bytes at a time, each chunk starting after the bytes already gathered. A failed read
  // ends the loop, so an unreadable address gives an empty string; the 4096 limit stops a string
  // with no NUL.
  std::string out;
  char buffer[256];
  while (out.size() < 4096) {
    iovec local{buffer, sizeof buffer};
    iovec remote{reinterpret_cast<void*>(address + out.size()), sizeof buffer};
    const ssize_t n = process_vm_readv(tid, &local, 1, &remote, 1, 0);
    if (n <= 0) break;
    const void* end = std::memchr(buffer, '\0', static_cast<std::size_t>(n));
    if (end) return out + std::string(buffer, static_cast<std::size_t>(static_cast<const char*>(end) - buffer));
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

// readlink writes no terminating NUL, so the string is built from the returned length. A pipe or
// socket gives a name such as "pipe:[5]", which never matches a folder prefix.
std::string FdPath(pid_t tid, long long fd) {
  if (fd == AT_FDCWD) {
    char path[4096];
    const ssize_t n = readlink(("/proc/" + std::to_string(tid) + "/cwd").c_str(), path, sizeof path);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
  }
  char path[4096];
  const ssize_t n = readlink(("/proc/" + std::to_string(tid) + "/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// A path argument made absolute against a folder descriptor.
std::string PathAt(pid_t tid, long long dirfd, unsigned long long address) {
  std::string path = ReadString(tid, address);
  if (!path.empty() && path[0] != '/') path = FdPath(tid, dirfd) + "/" + path;
  return path;
}

// What a system call changes, as "kind path"; empty when it changes no file.
std::string ChangeOf(pid_t tid, const user_regs_struct& r) {
  // The x86-64 system call arguments in order; the fourth is in r10, because the syscall
  // instruction overwrites rcx.
  const long long a0 = static_cast<long long>(r.rdi), a1 = static_cast<long long>(r.rsi),
                  a2 = static_cast<long long>(r.rdx), a3 = static_cast<long long>(r.r10);
  // O_RDONLY is 0 and has no bit to test, so an open counts when one of these flags is set;
  // O_CREAT counts even with read-only access.
  const auto writes = [](long long flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; };
  // The call number is in orig_rax, as rax is already set aside for the result at entry.
  switch (r.orig_rax) {
    case SYS_open: return writes(a1) ? "open " + PathAt(tid, AT_FDCWD, r.rdi) : "";
    case SYS_creat: return "open " + PathAt(tid, AT_FDCWD, r.rdi);
    case SYS_openat: return writes(a2) ? "open " + PathAt(tid, a0, r.rsi) : "";
    case SYS_write:
    case SYS_writev:
    case SYS_pwrite64:
    case SYS_pwritev:
      return "write " + FdPath(tid, a0);
    case SYS_ftruncate: return "truncate " + FdPath(tid, a0);
    case SYS_fsync:
    case SYS_fdatasync:
    case SYS_sync_file_range:
      return "sync " + FdPath(tid, a0);
    case SYS_syncfs: return "sync " + FdPath(tid, a0);
    case SYS_rename: return "rename " + PathAt(tid, AT_FDCWD, r.rdi) + " -> " + PathAt(tid, AT_FDCWD, r.rsi);
    case SYS_renameat:
    case SYS_renameat2:
      return "rename " + PathAt(tid, a0, r.rsi) + " -> " + PathAt(tid, a2, static_cast<unsigned long long>(r.r10));
    // A link is reported by its new name, the second path, since that is the entry being made.
    case SYS_link: return "link " + PathAt(tid, AT_FDCWD, r.rsi);
    case SYS_linkat: return "link " + PathAt(tid, a2, static_cast<unsigned long long>(a3));
    case SYS_unlink: return "unlink " + PathAt(tid, AT_FDCWD, r.rdi);
    case SYS_unlinkat: return "unlink " + PathAt(tid, a0, r.rsi);
    case SYS_rmdir: return "rmdir " + PathAt(tid, AT_FDCWD, r.rdi);
    case SYS_mkdir: return "mkdir " + PathAt(tid, AT_FDCWD, r.rdi);
    case SYS_mkdirat: return "mkdir " + PathAt(tid, a0, r.rsi);
    case SYS_truncate: return "truncate " + PathAt(tid, AT_FDCWD, r.rdi);
    default: return "";
  }
}

}  // namespace

// The closing slash keeps a sibling out: "/tmp/w/" matches "/tmp/w/a" but not "/tmp/w2/a".
SyscallKiller::SyscallKiller(std::vector<std::string> argv, std::filesystem::path watched,
                             std::filesystem::path outFile, std::filesystem::path errFile)
    : argv_(std::move(argv)), watched_(std::filesystem::weakly_canonical(watched).string()),
      outFile_(std::move(outFile)), errFile_(std::move(errFile)) {
  // The folder may not exist yet; its canonical form is what /proc shows once it does.
  if (!watched_.empty() && watched_.back() != '/') watched_ += '/';
}

KillRun SyscallKiller::Run(int killAt, std::chrono::milliseconds timeout) {
  std::vector<char*> args;
  for (std::string& a : argv_) args.push_back(a.data());
  args.push_back(nullptr);
  // The traced runner's environment, made before the fork: in a sanitizer build its leak check at
  // exit cannot work under ptrace (it stops the process's threads the same way) and would fail a run
  // that did nothing wrong, so it is turned off for the traced child; address errors still count.
  std::vector<std::string> environment;
  std::string asanOptions = "detect_leaks=0";
  // ASAN_OPTIONS is held back and added once after the loop. "ASAN_OPTIONS=a=1" becomes
  // "ASAN_OPTIONS=a=1:detect_leaks=0"; 13 is the length of the name with its "=".
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with("ASAN_OPTIONS=")) asanOptions = std::string(entry.substr(13)) + ":detect_leaks=0";
    else environment.emplace_back(entry);
  }
  environment.push_back("ASAN_OPTIONS=" + asanOptions);
  // Pointers are taken only once the vector is full, since a later push_back could move the
  // strings.
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit skips the exit handlers and buffered output that the child copied from the parent.
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Makes the exec below stop the child with SIGTRAP, which is the stop the parent waits for
    // first.
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  KillRun run;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  // The stop at the exec.
  if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
    // The child ended before its exec stop, for example with 127 when a file could not be opened
    // or execve failed.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }
  // Set while the program has not yet run an instruction, so no thread or fork is missed.
  // TRACESYSGOOD adds 0x80 to system call stops, which tells them from a plain SIGTRAP.
  ptrace(PTRACE_SETOPTIONS, pid, nullptr,
         PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK | PTRACE_O_EXITKILL);
  ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
  std::map<pid_t, bool> inSyscall;  // per thread: between entry and exit
  bool killSent = false;
  for (;;) {
    // __WALL also waits for clone children that do not report their end with SIGCHLD.
    const pid_t tid = waitpid(-1, &status, __WALL);
    if (tid < 0) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      if (tid == pid) {
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      inSyscall.erase(tid);
      continue;
    }
    if (!WIFSTOPPED(status)) continue;
    const int sig = WSTOPSIG(status);
    int deliver = 0;
    if (sig == (SIGTRAP | 0x80)) {
      bool& inside = inSyscall[tid];
      // Entry and exit stops look alike, so the flag flips at each one; a thread's first such stop
      // is an entry.
      inside = !inside;
      if (inside && !killSent) {
        user_regs_struct regs{};
        ptrace(PTRACE_GETREGS, tid, nullptr, &regs);
        const std::string change = ChangeOf(tid, regs);
        const auto at = change.find(' ');
        if (!change.empty() && change.compare(at + 1, watched_.size(), watched_) == 0) {
          ++run.changes;
          if (killAt == 0) run.seen.push_back(change);
          // The call has only been entered: with killAt 3, two changes have been let through and
          // the third has not.
          if (killAt > 0 && run.changes == killAt) {
            run.killed = true;
            run.lastChange = change;
            kill(pid, SIGKILL);
            killSent = true;
          }
        }
      }
    } else if (sig == SIGTRAP) {
      // An event stop (clone, fork, exec): nothing to deliver.
    } else if (sig == SIGSTOP && inSyscall.find(tid) == inSyscall.end()) {
      inSyscall[tid] = false;  // a new thread's first stop
    } else {
      // ptrace holds a signal back from the program until the resume below passes it on.
      deliver = sig;
    }
    if (!killSent && std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      killSent = true;
      run.exitCode = -1;
    }
    ptrace(PTRACE_SYSCALL, tid, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
  }
  // Reaping a timed-out program stored 137 (128 + 9) in exitCode, so -1 is set again here; a run
  // that reached its kill point keeps its code.
  if (!run.killed && std::chrono::steady_clock::now() > deadline) run.exitCode = -1;
  return run;
}

}  // namespace holdfasts::e2e
