#pragma once
// The frame loop: runs every frame's steps in order until the application quits or a limit is hit.

#include <chrono>
#include <cstdint>
#include <string>

namespace nuvo {

struct FrameLoopOptions {
  int fps = 0;                    // 0: uncapped
  std::int64_t maxFrames = 0;     // 0: no limit; reaching it ends the loop with 0
  double timeoutSeconds = 0;      // 0: none; reaching it ends the loop with 3
  std::string untilScene;         // end with 0 a few frames after this scene has loaded
  int framesAfterScene = 3;
};

class FrameLoop {
 public:
  using Clock = std::chrono::steady_clock;

  // One frame: clock, native messages, network, input, Start, Update, routines, render,
  // drawing pass, end of frame, deferred destruction and pending scene load.
  //
  // Given a `seeCompletionsUntil`, the network is pumped again after the routines' step, waiting for
  // transfers in flight until that time, and each completion's callback and the routines waiting on
  // it go on at once: a request answered within the frame is seen in it, so a fast network is not
  // held to one transfer a frame. Run does this up to shortly before the frame's period ends at a
  // capped frame rate, and uncapped for no longer than the rest of a frame took (0.2 to 4 ms);
  // without it (tests stepping frames one by one) a completion is seen by the next frame's pump.
  static void RunFrame(Clock::time_point seeCompletionsUntil = {});
  // Runs frames until the application quits (its exit code) or a limit of the options is hit.
  static int Run(const FrameLoopOptions& options);
};

}  // namespace nuvo
