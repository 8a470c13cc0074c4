#pragma once
// A value that a callback delivers later and a step routine waits for: the launcher's phases hand
// `Deliverer()` to a download or a dialog button and `co_await Wait(*this)` for the value.
//
// The wait is a small routine on the waiting component that the delivery ends at once, so the
// waiting routine goes on in the same pass of the frame that the callback came in, as code called
// from the callback would have.

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "engine/core/behaviour.h"
#include "engine/core/routine.h"
#include "engine/core/routine_scheduler.h"

template <class T>
class Delivery {
 public:
  Delivery() : state_(std::make_shared<State>()) {}

  // Stores the value and ends the wait; only the first delivery counts.
  std::function<void(T)> Deliverer() const {
    return [state = state_](T value) { state->Deliver(std::move(value)); };
  }

  // The wait to co_await, started on `owner`; already over when the value has come.
  nuvo::RoutineHandle Wait(nuvo::Behaviour& owner) {
    if (state_->value) return nullptr;
    nuvo::RoutineHandle waiter = owner.StartRoutine(Sleep(state_));
    state_->waiter = waiter;
    return waiter;
  }

  bool Delivered() const { return state_->value.has_value(); }
  T& Value() { return *state_->value; }

 private:
  struct State {
    std::optional<T> value;
    std::weak_ptr<nuvo::RoutineState> waiter;

    void Deliver(T delivered) {
      if (value) return;
      value = std::move(delivered);
      if (nuvo::RoutineHandle w = waiter.lock()) nuvo::RoutineScheduler::Get().Stop(w);
    }
  };

  // Keeps waiting until the value is there (the delivery normally ends it sooner).
  class UntilDelivered final : public nuvo::CustomWait {
   public:
    explicit UntilDelivered(std::weak_ptr<State> state) : state_(std::move(state)) {}
    bool KeepWaiting() override {
      const std::shared_ptr<State> state = state_.lock();
      return state && !state->value;
    }

   private:
    std::weak_ptr<State> state_;
  };

  static nuvo::Routine Sleep(std::weak_ptr<State> state) {
    co_await std::shared_ptr<nuvo::CustomWait>(std::make_shared<UntilDelivered>(std::move(state)));
  }

  std::shared_ptr<State> state_;
};
