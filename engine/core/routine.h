#pragma once
// Step routines: C++20 coroutines (or script step objects) that the scheduler resumes once per frame
// while they wait on a frame, the end of a frame, a time, another routine or an async operation.

#include <concepts>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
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

// Not a wait: `Behaviour* owner = co_await nuvo::CurrentOwner{};` gives the component the routine
// runs on (null outside a running routine), for code that starts routines of its own beside it.
struct CurrentOwner {};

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

template <class T>
class RoutineOf;

namespace routine_detail {

// What a routine leaves for the routine that awaits it: the failure that ended it, and its value.
struct OutcomeBase {
  std::exception_ptr error;
  bool returned = false;
};
template <class T>
struct Outcome : OutcomeBase {
  std::optional<T> value;
};
template <>
struct Outcome<void> : OutcomeBase {};

// Whether the routine has finished (or never ran).
bool Finished(const RoutineHandle& routine);
// Stops the awaited routine when the awaiting one is destroyed first (stopped, or its component gone).
void StopUnfinished(const RoutineHandle& child);
// Starts the child on the component of the routine `state` belongs to (none outside a running routine).
RoutineHandle StartChild(RoutineState* state, std::unique_ptr<StepSource> source);

// The part of every routine's promise that does not depend on its value.
struct PromiseBase {
  struct WaitAwaiter {
    PromiseBase& promise;
    WaitValue value;
    bool ready = false;
    bool await_ready() const noexcept { return ready; }
    void await_suspend(std::coroutine_handle<>) noexcept { promise.wait = std::move(value); }
    void await_resume() const noexcept {}
  };

  // Waits for a child routine and hands over what it returned, or rethrows what it threw.
  template <class U>
  struct ChildAwaiter {
    PromiseBase& promise;
    RoutineHandle child;
    std::shared_ptr<Outcome<U>> outcome;

    ChildAwaiter(PromiseBase& p, RoutineHandle c, std::shared_ptr<Outcome<U>> o)
        : promise(p), child(std::move(c)), outcome(std::move(o)) {}
    ChildAwaiter(ChildAwaiter&& other) noexcept
        : promise(other.promise), child(std::exchange(other.child, nullptr)), outcome(std::move(other.outcome)) {}
    ChildAwaiter(const ChildAwaiter&) = delete;
    ChildAwaiter& operator=(const ChildAwaiter&) = delete;
    ChildAwaiter& operator=(ChildAwaiter&&) = delete;
    ~ChildAwaiter() { StopUnfinished(child); }

    bool await_ready() const noexcept { return Finished(child); }
    void await_suspend(std::coroutine_handle<>) noexcept { promise.wait = child; }
    U await_resume() {
      if (outcome->error) std::rethrow_exception(outcome->error);
      if constexpr (!std::is_void_v<U>) {
        if (!outcome->value)
          throw std::logic_error("the awaited routine ended without a value (stopped, or its component inactive)");
        return std::move(*outcome->value);
      }
    }
  };

  WaitValue wait;
  std::exception_ptr error;       // a failure nobody awaits: the scheduler logs it
  RoutineState* state = nullptr;  // set when the scheduler starts the routine
  std::shared_ptr<OutcomeBase> awaited;  // set when another routine awaits this one

  std::suspend_always initial_suspend() noexcept { return {}; }
  std::suspend_always final_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept {
    if (awaited)
      awaited->error = std::current_exception();
    else
      error = std::current_exception();
  }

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
  struct OwnerAwaiter {
    Behaviour* owner;
    bool await_ready() const noexcept { return true; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    Behaviour* await_resume() const noexcept { return owner; }
  };
  OwnerAwaiter await_transform(CurrentOwner);
  // Starts the child routine on the same component and waits until it has finished; the co_await
  // gives what the child returned and rethrows what it threw. Stopping the awaiting routine stops
  // the child.
  template <class U>
  ChildAwaiter<U> await_transform(RoutineOf<U>&& child);
};

template <class T>
struct Promise : PromiseBase {
  template <class V>
    requires std::convertible_to<V&&, T>
  void return_value(V&& value) {
    if (!awaited) return;
    auto& outcome = static_cast<Outcome<T>&>(*awaited);
    outcome.value.emplace(std::forward<V>(value));
    outcome.returned = true;
  }
};
template <>
struct Promise<void> : PromiseBase {
  void return_void() noexcept {
    if (awaited) awaited->returned = true;
  }
};

// Steps a C++ coroutine: each resume runs it to its next co_await.
std::unique_ptr<StepSource> MakeSource(std::coroutine_handle<> handle, PromiseBase* promise);

}  // namespace routine_detail

// The coroutine type of host step routines. `nuvo::Routine Foo() { co_await nuvo::NextFrame{}; }`
// returns nothing; `nuvo::RoutineOf<int> Count() { ...; co_return n; }` returns a value, which
// `int n = co_await Count();` receives in the routine that awaits it.
template <class T = void>
class RoutineOf {
 public:
  struct promise_type : routine_detail::Promise<T> {
    RoutineOf get_return_object() { return RoutineOf(Handle::from_promise(*this)); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  RoutineOf() = default;
  explicit RoutineOf(Handle h) : handle_(h) {}
  RoutineOf(RoutineOf&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  RoutineOf& operator=(RoutineOf&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  RoutineOf(const RoutineOf&) = delete;
  RoutineOf& operator=(const RoutineOf&) = delete;
  ~RoutineOf() {
    if (handle_) handle_.destroy();
  }

  // Hands the coroutine over to a step source the scheduler owns.
  std::unique_ptr<StepSource> ToStepSource() && {
    Handle h = std::exchange(handle_, {});
    return routine_detail::MakeSource(h, h ? &h.promise() : nullptr);
  }

 private:
  friend struct routine_detail::PromiseBase;
  Handle handle_{};
};

// A routine that returns nothing: what every component's step routine is.
using Routine = RoutineOf<void>;

template <class U>
routine_detail::PromiseBase::ChildAwaiter<U> routine_detail::PromiseBase::await_transform(RoutineOf<U>&& child) {
  auto outcome = std::make_shared<Outcome<U>>();
  if (child.handle_) child.handle_.promise().awaited = outcome;
  RoutineHandle handle = StartChild(state, std::move(child).ToStepSource());
  return ChildAwaiter<U>(*this, std::move(handle), std::move(outcome));
}

}  // namespace nuvo
