#pragma once
// Components whose Updates the dispatcher hands over together, a run at a time, instead of calling
// each one (the script components: one call into Lua runs a whole run of them). The group calls, in
// order, the Update of each component of the run that wants it at its turn, and logs each failure as
// the dispatcher logs every failing callback; the others still run.

#include <cstddef>

namespace nuvo {

class UpdateRun;

class UpdateGroup {
 public:
  virtual ~UpdateGroup() = default;

  // The Update step of the components of `run`, in order.
  virtual void RunUpdates(UpdateRun& run) = 0;
  // While `run` runs, the component at `position` started or stopped wanting its Update (an earlier
  // Update of the run enabled, disabled or destroyed it). Never throws.
  virtual void Changed(UpdateRun& run, std::size_t position) noexcept = 0;
};

}  // namespace nuvo
