#pragma once
// Runs every step routine: starts them, resumes them when their wait is over, stops them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace nuvo {

// One running routine; handles to it let other routines wait for its end.
class RoutineState {
 public:
  bool Done() const { return done_; }
  const std::string& Name() const { return name_; }
  Behaviour* Owner() const { return owner_.Get(); }

 private:
  friend class RoutineScheduler;
  Ref<Behaviour> owner_;
  std::string name_;
  std::unique_ptr<StepSource> source_;
  WaitValue wait_;
  double resumeAt_ = 0;
  std::int64_t lastStepFrame_ = -1;
  bool done_ = false;
  bool running_ = false;
  bool stopRequested_ = false;
};

class RoutineScheduler {
 public:
  static RoutineScheduler& Get();

  // Runs the routine at once up to its first wait. The owner must be active and enabled;
  // otherwise a warning is logged and a finished handle returned.
  RoutineHandle Start(Behaviour* owner, std::unique_ptr<StepSource> source, std::string name = {});

  // Frame step 7: resumes routines whose wait on a frame, time, routine or operation is over.
  void StepFrame();
  // Within step 7, after the network saw more completions: resumes routines whose operation has
  // finished (and those waiting on a routine that ended because of it). Frame and time waits are
  // left for the next frame.
  void StepCompletions();
  // Frame step 10: resumes routines waiting for the end of the frame.
  void StepEndOfFrame();

  void Stop(const RoutineHandle& routine);
  void StopByName(const Behaviour* owner, const std::string& name);
  void StopOwnedBy(const Behaviour* owner);
  void StopAll();

  // Routines not yet finished.
  std::size_t Count() const;

 private:
  enum class Pass { Frame, Completions, EndOfFrame };
  bool Ready(RoutineState& r, Pass pass) const;
  void Resume(RoutineState& r);
  void Finish(RoutineState& r);
  void Compact();

  std::vector<RoutineHandle> routines_;
  int depth_ = 0;  // nested passes (a routine started from inside a resume)
  bool finishedInPass_ = false;  // a routine ended: those waiting on it may go on this frame
};

}  // namespace nuvo
