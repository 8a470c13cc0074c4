#include "engine/net/finishing_pool.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace nuvo {
namespace {

// A few workers: the main thread keeps one core, and the answers come over a handful of connections.
std::size_t MaxWorkers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(cores > 1 ? cores - 1 : 1, 1, 4);
}

void EndJob(std::mutex& mutex, std::condition_variable& cv, bool& done) {
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  cv.notify_all();
}

}  // namespace

void FinishingPool::Job::Wait() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [this] { return done_; });
}

bool FinishingPool::Job::Ended() const {
  std::lock_guard lock(mutex_);
  return done_;
}

FinishingPool& FinishingPool::Get() {
  // Never destroyed: requests may outlive every static at exit. The workers are stopped (and joined)
  // by an exit handler registered after the libraries the jobs use were set up, so it runs first.
  static FinishingPool* pool = [] {
    auto* p = new FinishingPool;
    static const pid_t owner = ::getpid();
    std::atexit([] {
      // A forked child has none of the parent's workers to stop.
      if (::getpid() == owner) Get().Shutdown();
    });
    return p;
  }();
  return *pool;
}

std::shared_ptr<FinishingPool::Job> FinishingPool::Submit(std::function<void()> work, std::function<void()> ended) {
  auto job = std::make_shared<Job>();
  job->work_ = std::move(work);
  job->ended_ = std::move(ended);
  bool runHere = false;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      runHere = true;
    } else {
      queue_.push_back(job);
      if (idle_ == 0 && workers_.size() < MaxWorkers()) {
        try {
          workers_.emplace_back([this] { Run(); });
        } catch (const std::system_error&) {
          // No thread to be had: the workers there are (or this thread, with none) do the work.
          if (workers_.empty()) {
            queue_.pop_back();
            runHere = true;
          }
        }
      }
    }
  }
  if (runHere) {
    if (job->work_) job->work_();
    if (job->ended_) job->ended_();
    EndJob(job->mutex_, job->cv_, job->done_);
    return job;
  }
  wake_.notify_one();
  return job;
}

void FinishingPool::Run() {
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      --idle_;
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    if (job->work_) job->work_();
    if (job->ended_) job->ended_();
    job->work_ = nullptr;
    job->ended_ = nullptr;
    EndJob(job->mutex_, job->cv_, job->done_);
  }
}

void FinishingPool::Shutdown() {
  std::deque<std::shared_ptr<Job>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  wake_.notify_all();
  for (std::thread& worker : workers_)
    if (worker.joinable()) worker.join();
  // Nobody waits on a dropped job after exit has begun, but a waiter must never hang.
  for (const auto& job : dropped) EndJob(job->mutex_, job->cv_, job->done_);
}

}  // namespace nuvo
