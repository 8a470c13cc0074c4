#include "luahost/lua_behaviour_updates.h"

#include <exception>

#include "engine/core/component_dispatcher.h"
#include "engine/core/log.h"
#include "engine/core/update_run.h"
#include "luahost/lua_behaviour.h"

LuaBehaviourUpdates& LuaBehaviourUpdates::Get() {
  static LuaBehaviourUpdates updates;
  return updates;
}

LuaBehaviour* LuaBehaviourUpdates::Member(const nuvo::UpdateRun& run, std::size_t position) {
  // Every component of the run that can want an Update is a member of this group: a LuaBehaviour.
  return static_cast<LuaBehaviour*>(run.Wanting(position));
}

std::shared_ptr<LuaBehaviourUpdates::Prepared> LuaBehaviourUpdates::Prepare(const nuvo::UpdateRun& run) {
  auto prepared = std::make_shared<Prepared>();
  prepared->slot = run.FirstSlot();
  prepared->size = run.Size();
  // Parts by environment (after a restart, older components keep theirs); a member whose
  // environment is closed is called on its own, as the dispatcher would.
  std::size_t first = 0;
  while (first < run.Size()) {
    Part part{first, first, nullptr, 0, 0, nullptr};
    for (; part.end < run.Size(); ++part.end) {
      LuaBehaviour* b = Member(run, part.end);
      if (b == nullptr) continue;
      lua_State* L = b->luaUpdate.State();
      if (L == nullptr && part.end == first) {
        ++part.end;  // alone
        break;
      }
      if (L == nullptr || (part.state != nullptr && L != part.state)) break;
      part.state = L;
    }
    if (part.state != nullptr) {
      part.series = std::make_unique<nuvo::LuaCallSeries>(part.state, part.end - part.first);
      Fill(run, part);
    }
    first = part.end;
    prepared->parts.push_back(std::move(part));
  }
  return prepared;
}

void LuaBehaviourUpdates::Fill(const nuvo::UpdateRun& run, Part& part) {
  part.wanted = 0;
  part.generation = nuvo::ComponentDispatcher::Get().Generation();
  for (std::size_t p = part.first; p < part.end; ++p) {
    LuaBehaviour* b = Member(run, p);
    if (b != nullptr && b->luaUpdate.State() == part.state) {
      part.series->Set(p - part.first, b->luaUpdate);
      ++part.wanted;
    } else {
      part.series->Clear(p - part.first);
    }
  }
}

void LuaBehaviourUpdates::RunUpdates(nuvo::UpdateRun& run) {
  if (run.Generation() != generation_) {
    prepared_.clear();
    generation_ = run.Generation();
  }
  // Held here while it runs: an Update may start another Update step, which may drop what is kept.
  std::shared_ptr<Prepared> prepared;
  if (nuvo::ComponentDispatcher::Get().Generation() != run.Generation()) {
    // An earlier Update of this frame changed what the step calls: prepared as things are now.
    prepared = Prepare(run);
  } else {
    for (const auto& p : prepared_)
      if (p->slot == run.FirstSlot() && p->size == run.Size()) prepared = p;
    if (prepared == nullptr) {
      prepared = Prepare(run);
      prepared_.push_back(prepared);
    }
  }
  // Housekeeping follows when some Update of the run ended without failing.
  bool completed = false;
  for (Part& part : prepared->parts) completed = RunPart(run, part) || completed;
  if (completed) LuaBehaviour::Housekeeping();
}

bool LuaBehaviourUpdates::RunPart(nuvo::UpdateRun& run, Part& part) {
  if (part.series == nullptr) {
    // No function to call together: whichever member wants its Update at its turn is called alone.
    bool completed = false;
    for (std::size_t p = part.first; p < part.end; ++p) {
      LuaBehaviour* b = Member(run, p);
      if (b == nullptr) continue;
      try {
        b->Update();
        completed = true;
      } catch (const std::exception& e) {
        nuvo::UpdateRun::LogFailure(*b, e);
      } catch (...) {
        nuvo::Log::Exception("unknown failure", "Update");
      }
    }
    return completed;
  }
  // An earlier part's Updates may have enabled, disabled or destroyed members of this one.
  if (part.generation != nuvo::ComponentDispatcher::Get().Generation()) Fill(run, part);
  void* outer = run.groupState;
  run.groupState = &part;
  struct Restore {
    nuvo::UpdateRun& run;
    void* outer;
    ~Restore() { run.groupState = outer; }
  } restore{run, outer};
  std::size_t failed = 0;
  part.series->Run([&](std::size_t position, const nuvo::LuaError& failure) {
    ++failed;
    // The member whose Update failed, whatever that Update did to it (unless it deleted it).
    auto* b = static_cast<LuaBehaviour*>(run.At(part.first + position));
    if (b == nullptr) return;
    if (failure.StoppedByWatchdog()) {
      // An Update stopped for running past the time limit would cost every frame as much again:
      // this component's Update is called no more.
      b->luaUpdate.Reset();
      nuvo::ComponentDispatcher::Get().GroupChanged();
    }
    nuvo::UpdateRun::LogFailure(*b, failure);
  });
  return part.wanted > failed;
}

void LuaBehaviourUpdates::Changed(nuvo::UpdateRun& run, std::size_t position) noexcept {
  auto* part = static_cast<Part*>(run.groupState);
  if (part == nullptr || part->series == nullptr || position < part->first || position >= part->end) return;
  try {
    LuaBehaviour* b = Member(run, position);
    if (b != nullptr && b->luaUpdate.State() == part->state)
      part->series->Set(position - part->first, b->luaUpdate);
    else
      part->series->Clear(position - part->first);
  } catch (...) {
    // The environment went away while the run was being called: nothing of it runs anyway.
  }
}
