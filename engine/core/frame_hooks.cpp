/*
 * Keeps the frame's hooks in one list, filtered by phase when Run is called, beside single slots
 * for the network's completion pump and idle work.
 */
#include "engine/core/frame_hooks.h"

#include <vector>

namespace nuvo {
namespace {

struct HookEntry {
  int id;
  FramePhase phase;
  FrameHooks::Hook hook;
};

std::vector<HookEntry>& Hooks() {
  static std::vector<HookEntry> hooks;
  return hooks;
}

FrameHooks::CompletionPump& Pump() {
  static FrameHooks::CompletionPump pump;
  return pump;
}

FrameHooks::IdleWork& Idle() {
  static FrameHooks::IdleWork work;
  return work;
}

}  // namespace

void FrameHooks::SetIdleWork(IdleWork work) { Idle() = std::move(work); }

bool FrameHooks::DoIdleWork(std::chrono::microseconds maxWait) { return Idle() ? Idle()(maxWait) : false; }

void FrameHooks::SetCompletionPump(CompletionPump pump) { Pump() = std::move(pump); }

// Without a pump the answer is -1, not 0: the frame loop stops pumping on -1, but on 0 would keep
// asking until its time is up.
int FrameHooks::PumpCompletions(std::chrono::microseconds maxWait) { return Pump() ? Pump()(maxWait) : -1; }

int FrameHooks::Add(FramePhase phase, Hook hook) {
  static int nextId = 1;
  const int id = nextId++;
  Hooks().push_back({id, phase, std::move(hook)});
  return id;
}

void FrameHooks::Remove(int id) {
  std::erase_if(Hooks(), [id](const HookEntry& e) { return e.id == id; });
}

void FrameHooks::Run(FramePhase phase) {
  // Copy: a hook may add or remove hooks.
  const auto hooks = Hooks();
  // Because of the copy, a hook removed during this pass still runs in it, and one added waits for
  // the next.
  for (const auto& entry : hooks)
    if (entry.phase == phase) entry.hook();
}

}  // namespace nuvo
