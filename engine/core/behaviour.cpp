/*
 * Adds an enabled flag and step routines to a component, leaving the callbacks to the dispatcher
 * and the running of routines to the scheduler, which knows them by their owner.
 */
#include "engine/core/behaviour.h"

#include "engine/core/component_dispatcher.h"
#include "engine/core/game_object.h"

namespace nuvo {

// Runs before the Component destructor, so the scheduler drops the routines while their owner
// still exists.
Behaviour::~Behaviour() { RoutineScheduler::Get().StopOwnedBy(this); }

void Behaviour::SetEnabled(bool enabled) {
  // Setting the same value again triggers no callbacks. The flag must change before Refresh, which
  // reads it through IsActiveAndEnabled().
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  ComponentDispatcher::Get().Refresh(*this);
}

bool Behaviour::IsActiveAndEnabled() const { return enabled_ && Component::IsActiveAndEnabled(); }

RoutineHandle Behaviour::StartRoutine(Routine routine) { return StartRoutine(std::move(routine).ToStepSource()); }

RoutineHandle Behaviour::StartRoutine(const std::string& name, Routine routine) {
  return StartRoutine(std::move(routine).ToStepSource(), name);
}

RoutineHandle Behaviour::StartRoutine(std::unique_ptr<StepSource> source, const std::string& name) {
  return RoutineScheduler::Get().Start(this, std::move(source), name);
}

void Behaviour::StopRoutine(const std::string& name) { RoutineScheduler::Get().StopByName(this, name); }
void Behaviour::StopRoutine(const RoutineHandle& routine) { RoutineScheduler::Get().Stop(routine); }
void Behaviour::StopAllRoutines() { RoutineScheduler::Get().StopOwnedBy(this); }

}  // namespace nuvo
