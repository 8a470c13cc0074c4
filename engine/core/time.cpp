/*
 * Keeps the frame clock in one static state that BeginFrame advances once per frame. The other
 * getters return what the last BeginFrame left, so they agree throughout a frame, while
 * RealtimeSinceStartup reads the steady clock anew.
 */
#include "engine/core/time.h"

#include <chrono>

namespace nuvo {
namespace {

using Clock = std::chrono::steady_clock;

struct TimeState {
  // Set when State is first called, which is the zero point of RealtimeSinceStartup.
  Clock::time_point processStart = Clock::now();
  Clock::time_point lastFrame{};
  double time = 0;
  float delta = 0;
  std::int64_t frames = 0;
  double fixedStep = 0;
};

TimeState& State() {
  static TimeState state;
  return state;
}

}  // namespace

double Time::TimeSinceStart() { return State().time; }
float Time::DeltaTime() { return State().delta; }
std::int64_t Time::FrameCount() { return State().frames; }

double Time::RealtimeSinceStartup() {
  return std::chrono::duration<double>(Clock::now() - State().processStart).count();
}

void Time::SetFixedStep(double seconds) { State().fixedStep = seconds; }

void Time::BeginFrame() {
  TimeState& s = State();
  const auto now = Clock::now();
  // The first frame has no predecessor to measure from, so its delta is 0 even with a fixed step.
  // With a step of 0.5, three frames bring the time to 1.0.
  if (s.frames == 0) {
    s.delta = 0;
  } else if (s.fixedStep > 0) {
    s.delta = static_cast<float>(s.fixedStep);
  } else {
    s.delta = std::chrono::duration<float>(now - s.lastFrame).count();
  }
  s.time += s.delta;
  s.lastFrame = now;
  ++s.frames;
}

// The fixed step and the process start are kept. A frame count of 0 makes the next frame a first
// frame again.
void Time::Reset() {
  TimeState& s = State();
  s.time = 0;
  s.delta = 0;
  s.frames = 0;
}

}  // namespace nuvo
