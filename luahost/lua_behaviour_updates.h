#pragma once
// The frame's Update step of the script components. The dispatcher hands over each run of
// consecutive LuaBehaviours; their Update functions go into one LuaCallSeries per environment and
// are called from one entry into Lua, in order, instead of one call from the host each. Each Update
// still behaves as a call of its own: it has the whole time limit, its failure is one error line (the
// dispatcher's, with the trace a call of its own gives), an Update stopped by the watchdog is called
// no more, and the others run. A component enabled, disabled or destroyed by an earlier Update of the
// run is called, or left out, at its turn, as the dispatcher would. The series of a run are kept
// while the dispatcher's generation stays (nothing was added, removed, enabled or disabled), so a
// frame like the last one calls straight away.

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/update_group.h"
#include "engine/lua/lua_call_series.h"

class LuaBehaviour;

class LuaBehaviourUpdates : public nuvo::UpdateGroup {
 public:
  static LuaBehaviourUpdates& Get();

  void RunUpdates(nuvo::UpdateRun& run) override;
  void Changed(nuvo::UpdateRun& run, std::size_t position) noexcept override;

 private:
  // A stretch [first, end) of a run: the members whose Update functions live in one environment,
  // called by one series, or a single member called on its own (no series).
  struct Part {
    std::size_t first = 0;
    std::size_t end = 0;
    lua_State* state = nullptr;
    std::size_t wanted = 0;  // members set in the series
    std::uint64_t generation = 0;  // the dispatcher's when the series was filled
    std::unique_ptr<nuvo::LuaCallSeries> series;
  };
  // What a run was prepared into, kept while the generation stays.
  struct Prepared {
    std::size_t slot = 0;
    std::size_t size = 0;
    std::vector<Part> parts;
  };

  // The component at `position` of the run when it wants its Update now.
  static LuaBehaviour* Member(const nuvo::UpdateRun& run, std::size_t position);
  static std::shared_ptr<Prepared> Prepare(const nuvo::UpdateRun& run);
  // Sets the series of `part` to the members that want their Update now.
  static void Fill(const nuvo::UpdateRun& run, Part& part);
  // Calls one part; false when none of its members' Updates ended without failing.
  bool RunPart(nuvo::UpdateRun& run, Part& part);

  std::uint64_t generation_ = 0;
  std::vector<std::shared_ptr<Prepared>> prepared_;
};
