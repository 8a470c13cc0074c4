#pragma once
// Step routines: C++20 coroutines (or script step objects) that the scheduler resumes once per frame
// while they wait on a frame, the end of a frame, a time, another routine or an async operation.

#include <concepts>
#include <coroutine>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "engine/core/async_operation.h"

namespace nuvo {

class Behaviour;
class RoutineState;
using RoutineHandle = std::shared_ptr<RoutineState>;

// Waits a routine can yield.
struct NextFrame {};
struct EndOfFrame {};
struct Seconds {
  double value = 0;
};

// A wait that decides for itself when it is over (script step objects yield these).
class CustomWait {
 public:
  virtual ~CustomWait() = default;
  virtual bool KeepWaiting() = 0;
};

using WaitValue = std::variant<NextFrame, EndOfFrame, Seconds, RoutineHandle, std::shared_ptr<AsyncOperation>,
                               std::shared_ptr<CustomWait>>;

// What the scheduler steps: a C++ coroutine or a script object following the step protocol.
class StepSource {
 public:
  virtual ~StepSource() = default;
  // Runs to the next wait; false once finished. May throw: the scheduler logs and ends the routine.
  virtual bool MoveNext() = 0;
  // The wait yielded by the last MoveNext.
  virtual WaitValue Current() const = 0;
  // Called once when the scheduler takes the source over.
  virtual void AttachTo(RoutineState* /*state*/) {}
};

// The coroutine type of host step routines: `nuvo::Routine Foo() { co_await nuvo::NextFrame{}; }`.
class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct WaitAwaiter {
    promise_type& promise;
    WaitValue value;
    bool ready = false;
    bool await_ready() const noexcept { return ready; }
    void await_suspend(Handle) noexcept { promise.wait = std::move(value); }
    void await_resume() const noexcept {}
  };

  struct promise_type {
    WaitValue wait;
    std::exception_ptr error;
    RoutineState* state = nullptr;  // set when the scheduler starts the routine

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    WaitAwaiter await_transform(NextFrame) { return {*this, NextFrame{}}; }
    WaitAwaiter await_transform(EndOfFrame) { return {*this, EndOfFrame{}}; }
    WaitAwaiter await_transform(Seconds s) { return {*this, s}; }
    WaitAwaiter await_transform(const std::shared_ptr<CustomWait>& w) { return {*this, w}; }
    WaitAwaiter await_transform(const std::shared_ptr<AsyncOperation>& op) {
      return {*this, op, op == nullptr || op->IsDone()};
    }
    // Waits on an operation the routine owns (a request held in a local); not owned here.
    template <class T>
      requires std::derived_from<T, AsyncOperation>
    WaitAwaiter await_transform(T& op) {
      return {*this, std::shared_ptr<AsyncOperation>(std::shared_ptr<void>(), &op), op.IsDone()};
    }
    WaitAwaiter await_transform(const RoutineHandle& other);
    // Starts the child routine on the same component and waits until it has finished.
    WaitAwaiter await_transform(Routine&& child);
  };

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  // Hands the coroutine over to a step source the scheduler owns.
  std::unique_ptr<StepSource> ToStepSource() &&;

 private:
  Handle handle_{};
};

}  // namespace nuvo
