/*
 * Keeps the running routines in one list and resumes each when its wait is over. Start runs a
 * routine to its first wait; the step passes then ask Ready and call Resume, which stores the next
 * wait or calls Finish. Finished entries stay in the list until Compact runs outside a pass, so
 * the loops can go by index while resumed code starts or stops routines.
 */
#include "engine/core/routine_scheduler.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/traced_error.h"

namespace nuvo {

RoutineScheduler& RoutineScheduler::Get() {
  static RoutineScheduler scheduler;
  return scheduler;
}

RoutineHandle RoutineScheduler::Start(Behaviour* owner, std::unique_ptr<StepSource> source, std::string name) {
  auto state = std::make_shared<RoutineState>();
  state->name_ = std::move(name);
  if (owner == nullptr || !owner->IsActiveAndEnabled() || source == nullptr) {
    Log::Warning("Routine '" + state->name_ + "' couldn't be started because its component is inactive or destroyed");
    state->done_ = true;
    return state;
  }
  state->owner_ = owner;
  state->source_ = std::move(source);
  // Attached before the first step, because that step may already await CurrentOwner or a child
  // routine, and both read the state.
  state->source_->AttachTo(state.get());
  routines_.push_back(state);
  Resume(*state);
  return state;
}

bool RoutineScheduler::Ready(RoutineState& r, Pass pass) const {
  if (r.done_ || r.running_) return false;
  const std::int64_t frame = Time::FrameCount();
  return std::visit(
      [&](const auto& wait) -> bool {
        using W = std::decay_t<decltype(wait)>;
        if constexpr (std::is_same_v<W, EndOfFrame>) {
          return pass == Pass::EndOfFrame;
        } else if constexpr (std::is_same_v<W, std::shared_ptr<AsyncOperation>>) {
          return pass != Pass::EndOfFrame && (wait == nullptr || wait->IsDone());
        } else if constexpr (std::is_same_v<W, RoutineHandle>) {
          return pass != Pass::EndOfFrame && (wait == nullptr || wait->Done());
        } else {
          if (pass != Pass::Frame) return false;
          if constexpr (std::is_same_v<W, NextFrame>) {
            // Each step records its frame, so a routine that yields NextFrame in frame 10 is ready
            // from frame 11, even if the pass reaches it again in frame 10.
            return frame > r.lastStepFrame_;
          } else if constexpr (std::is_same_v<W, Seconds>) {
            return frame > r.lastStepFrame_ && Time::TimeSinceStart() >= r.resumeAt_;
          } else {
            return wait == nullptr || !wait->KeepWaiting();
          }
        }
      },
      r.wait_);
}

void RoutineScheduler::Resume(RoutineState& r) {
  r.running_ = true;
  bool more = false;
  try {
    more = r.source_->MoveNext();
  } catch (const std::exception& e) {
    Log::Exception(e.what(), TraceOf(e, "in step routine '" + r.name_ + "'"));
  } catch (...) {
    Log::Exception("unknown failure", "in step routine '" + r.name_ + "'");
  }
  // Cleared before Finish, which would otherwise only note a stop request and leave the routine in
  // place. After an exception more is still false, so the routine ends.
  r.running_ = false;
  r.lastStepFrame_ = Time::FrameCount();
  if (!more || r.stopRequested_) {
    Finish(r);
    return;
  }
  r.wait_ = r.source_->Current();
  // Yielding Seconds with 0.5 at time 2.0 gives a resumeAt_ of 2.5; the first frame pass at or
  // after that time resumes the routine.
  if (const auto* s = std::get_if<Seconds>(&r.wait_)) r.resumeAt_ = Time::TimeSinceStart() + s->value;
}

void RoutineScheduler::Finish(RoutineState& r) {
  if (r.running_) {
    // A routine stopping itself (or being stopped from a call it made): end it once it yields.
    r.stopRequested_ = true;
    return;
  }
  r.done_ = true;
  finishedInPass_ = true;
  r.wait_ = NextFrame{};
  // Destroying the frame runs destructors of its locals, which may start or stop routines.
  auto source = std::move(r.source_);
  // By now the routine is marked done and source_ is null, so a destructor that stops this same
  // routine finds nothing left to do.
  source.reset();
}

void RoutineScheduler::StepCompletions() {
  ++depth_;
  finishedInPass_ = false;
  bool again = true;
  while (again) {
    again = false;
    for (std::size_t i = 0; i < routines_.size(); ++i) {
      // The copied handle keeps the state alive and reachable when a resume appends to routines_
      // and the vector reallocates.
      RoutineHandle r = routines_[i];
      if (!r->done_ && r->Owner() == nullptr) {
        Finish(*r);
        continue;
      }
      if (Ready(*r, Pass::Completions)) Resume(*r);
    }
    // If something ended during this sweep, sweep again: a routine earlier in the list may have
    // been waiting on it.
    again = std::exchange(finishedInPass_, false);
  }
  --depth_;
  Compact();
}

void RoutineScheduler::StepFrame() {
  ++depth_;
  finishedInPass_ = false;
  // Index loop: routines started during the pass are appended and seen in the same pass
  // (their own wait keeps them from resuming twice in one frame).
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    RoutineHandle r = routines_[i];
    if (!r->done_ && r->Owner() == nullptr) {
      Finish(*r);
      continue;
    }
    if (Ready(*r, Pass::Frame)) Resume(*r);
  }
  // A routine waiting on one that ended later in the list goes on in this frame too.
  while (finishedInPass_) {
    // With A waiting on B and B on C, listed in that order, C ends in the main loop, the first
    // sweep resumes B, and if B ends the next sweep resumes A.
    finishedInPass_ = false;
    for (std::size_t i = 0; i < routines_.size(); ++i) {
      RoutineHandle r = routines_[i];
      if (std::holds_alternative<RoutineHandle>(r->wait_) && Ready(*r, Pass::Frame)) Resume(*r);
    }
  }
  --depth_;
  Compact();
}

std::size_t RoutineScheduler::Count() const {
  return static_cast<std::size_t>(
      std::count_if(routines_.begin(), routines_.end(), [](const RoutineHandle& r) { return !r->done_; }));
}

void RoutineScheduler::StepEndOfFrame() {
  ++depth_;
  // The count is fixed up front, so a routine started during this pass that waits for the end of
  // the frame is first resumed by the next such pass.
  const std::size_t count = routines_.size();
  for (std::size_t i = 0; i < count && i < routines_.size(); ++i) {
    RoutineHandle r = routines_[i];
    if (Ready(*r, Pass::EndOfFrame)) Resume(*r);
  }
  --depth_;
  Compact();
}

void RoutineScheduler::Stop(const RoutineHandle& routine) {
  if (routine != nullptr && !routine->done_) Finish(*routine);
}

void RoutineScheduler::StopByName(const Behaviour* owner, const std::string& name) {
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    RoutineHandle r = routines_[i];
    if (!r->done_ && r->owner_.Get() == owner && r->name_ == name) Finish(*r);
  }
}

void RoutineScheduler::StopOwnedBy(const Behaviour* owner) {
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    RoutineHandle r = routines_[i];
    if (!r->done_ && r->owner_.Get() == owner) Finish(*r);
  }
}

void RoutineScheduler::StopAll() {
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    RoutineHandle r = routines_[i];
    if (!r->done_) Finish(*r);
  }
  Compact();
}

void RoutineScheduler::Compact() {
  // Erasing now would shift entries under a pass that still walks them by index.
  if (depth_ > 0) return;
  std::erase_if(routines_, [](const RoutineHandle& r) { return r->done_; });
}

}  // namespace nuvo
