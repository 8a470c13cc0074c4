#pragma once
// The frame clock: time since start, duration of the last frame, frame count.

#include <cstdint>

namespace nuvo {

class Time {
 public:
  // Seconds since the frame loop started, as of the current frame.
  static double TimeSinceStart();
  // Duration of the last frame in seconds.
  static float DeltaTime();
  // Frames begun so far; the first frame is 1.
  static std::int64_t FrameCount();
  // Wall-clock seconds since the process started, read now.
  static double RealtimeSinceStartup();

  // Tests and headless runs may step the clock by a fixed amount per frame (0 = real time).
  static void SetFixedStep(double seconds);
  // Called by the frame loop at the start of each frame.
  static void BeginFrame();
  static void Reset();
};

}  // namespace nuvo
