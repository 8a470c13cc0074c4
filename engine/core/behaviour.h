#pragma once
// A component that can be enabled and disabled and that runs step routines.

#include <string>

#include "engine/core/component.h"
#include "engine/core/routine_scheduler.h"

namespace nuvo {

class Behaviour : public Component {
 public:
  ~Behaviour() override;

  bool Enabled() const { return enabled_; }
  // Disabling calls OnDisable and stops the behaviour's routines; enabling calls OnEnable.
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const override;

  // Runs the routine at once up to its first wait, then once per frame while it waits.
  RoutineHandle StartRoutine(Routine routine);
  // A routine that StopRoutine(name) can stop.
  RoutineHandle StartRoutine(const std::string& name, Routine routine);
  RoutineHandle StartRoutine(std::unique_ptr<StepSource> source, const std::string& name = {});
  void StopRoutine(const std::string& name);
  void StopRoutine(const RoutineHandle& routine);
  void StopAllRoutines();

 private:
  bool enabled_ = true;
};

}  // namespace nuvo
