#pragma once
// The frame loop: runs every frame's steps in order until the application quits or a limit is hit.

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
  // One frame: clock, native messages, network, input, Start, Update, routines, render,
  // drawing pass, end of frame, deferred destruction and pending scene load.
  static void RunFrame();
  // Runs frames until the application quits (its exit code) or a limit of the options is hit.
  static int Run(const FrameLoopOptions& options);
};

}  // namespace nuvo
