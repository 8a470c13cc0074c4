#pragma once
// The worker threads on which the HTTP facility finishes answers off the main thread (decoding a
// downloaded frame into its file, hashing it): work that would otherwise hold up every frame while
// thousands of small files arrive. A job runs once on a worker; the facility learns of its end through
// the job's own `ended` call (made on the worker), and reports the request on the main thread as usual.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace nuvo {

class FinishingPool {
 public:
  // One submitted piece of work; Wait() returns once it has run (or was dropped at shutdown).
  class Job {
   public:
    void Wait();
    bool Ended() const;

   private:
    friend class FinishingPool;
    std::function<void()> work_;
    std::function<void()> ended_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
  };

  // The process's pool, made on first use with threads started as jobs need them.
  static FinishingPool& Get();

  // Runs `work` on a worker, then `ended` on the same worker. Neither may touch main-thread state.
  std::shared_ptr<Job> Submit(std::function<void()> work, std::function<void()> ended);

 private:
  FinishingPool() = default;
  void Run();
  // At exit: the workers stop after the job they are running; queued jobs are dropped.
  void Shutdown();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Job>> queue_;
  std::vector<std::thread> workers_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace nuvo
