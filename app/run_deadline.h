#pragma once
// The runner's --timeout, kept by a timer outside the frame loop. The frame loop ends a run that
// reaches its time limit between two frames; when the main thread never comes back to the loop (a
// script or a host call that does not return), this timer ends the process a moment later itself,
// with the same exit status, after one line on standard error and in the log file.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace holdfasts {

class RunDeadline {
 public:
  // `seconds` 0: no timer. `logFile` empty: no log file to write the line to.
  RunDeadline(double seconds, std::string logFile);
  // Cancels the timer (the run ended in time) without waiting for its thread to see it: the run's end
  // does not wait for another thread to be scheduled.
  ~RunDeadline();
  RunDeadline(const RunDeadline&) = delete;
  RunDeadline& operator=(const RunDeadline&) = delete;

  // How long after the time limit the timer waits for the frame loop to end the run by itself.
  static constexpr double kGraceSeconds = 1.0;

 private:
  // What the timer's thread shares with the run; it outlives the RunDeadline until the thread ends.
  struct Shared {
    std::string logFile;
    std::mutex mutex;
    std::condition_variable cancelled;
    bool done = false;
  };
  static void Wait(const std::shared_ptr<Shared>& shared, double seconds);

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace holdfasts
