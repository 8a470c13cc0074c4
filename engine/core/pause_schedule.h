#pragma once
// A headless stand-in for the window going to the background and coming back: the application is
// paused at given frames and resumed at others ("30-40,100-120": paused at frame 30, resumed at 40,
// and again). A window pauses on minimise or focus loss instead.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nuvo {

class PauseSchedule {
 public:
  struct Span {
    std::int64_t pauseFrame = 0;
    std::int64_t resumeFrame = 0;
  };

  // Reads "P-R[,P-R...]" with 1 <= P < R, spans in rising order; an empty text gives none. On a
  // malformed text returns false with `error` saying what is wrong.
  static bool Parse(std::string_view text, std::vector<Span>& spans, std::string& error);

  // Pauses and resumes the application at the spans' frames, from the frame loop's input step.
  // Returns the frame hook's id (FrameHooks::Remove), or 0 when there are no spans.
  static int Install(std::vector<Span> spans);
};

}  // namespace nuvo
