#pragma once
// The runner's --timeout, kept by a timer outside the frame loop. The frame loop ends a run that
// reaches its time limit between two frames; when the main thread never comes back to the loop (a
// script or a host call that does not return), this timer ends the process a moment later itself,
// with the same exit status, after one line on standard error and in the log file.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace holdfasts {

class RunDeadline {
 public:
  // `seconds` 0: no timer. `logFile` empty: no log file to write the line to.
  RunDeadline(double seconds, std::string logFile);
  // Cancels the timer (the run ended in time).
  ~RunDeadline();
  RunDeadline(const RunDeadline&) = delete;
  RunDeadline& operator=(const RunDeadline&) = delete;

  // How long after the time limit the timer waits for the frame loop to end the run by itself.
  static constexpr double kGraceSeconds = 1.0;

 private:
  void Wait(double seconds);

  std::string logFile_;
  std::mutex mutex_;
  std::condition_variable cancelled_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace holdfasts
