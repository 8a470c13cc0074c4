#pragma once
// Per-frame hooks that engine services register with the frame loop (the HTTP pump, the file reader).

#include <chrono>
#include <functional>

namespace nuvo {

enum class FramePhase {
  NativeMessages,  // 2: messages queued since the last frame
  Network,         // 3: HTTP pump; completions become visible
  Input,           // 4
  Tweens,          // after 7: the tweens, stepped by game time once the routines have run
  Render,          // 8: layout and rendering of the cameras and canvases; a drawing pass begins
  Present,         // after 9: the drawing pass's labels over the frame, the frame shown
  EndOfFrame,      // 10: capture-to-file and the like
};

class FrameHooks {
 public:
  using Hook = std::function<void()>;
  // Returns an id for Remove. Hooks of one phase run in the order they were added.
  static int Add(FramePhase phase, Hook hook);
  static void Remove(int id);
  // Called by the frame loop.
  static void Run(FramePhase phase);

  // The network's extra pump within a frame, set by the HTTP facility: it reads finished transfers
  // (running their callbacks), waiting up to `maxWait` for activity when none finished at once, and
  // returns how many finished, or -1 when nothing is in flight.
  using CompletionPump = std::function<int(std::chrono::microseconds maxWait)>;
  static void SetCompletionPump(CompletionPump pump);
  // -1 when no pump is set.
  static int PumpCompletions(std::chrono::microseconds maxWait);

  // The network's use of a capped frame's idle end, set by the HTTP facility: it moves the transfers
  // in flight along for up to `maxWait` (reading what arrives, writing what can be sent) but finishes
  // none, so no callback runs outside the frame's steps; the next frame's pump reports them. False
  // when nothing is in flight, and the frame simply sleeps.
  using IdleWork = std::function<bool(std::chrono::microseconds maxWait)>;
  static void SetIdleWork(IdleWork work);
  // False when no idle work is set.
  static bool DoIdleWork(std::chrono::microseconds maxWait);
};

}  // namespace nuvo
