/*
 * Turns a text of frame spans into pauses of the application. Parse splits and checks the text;
 * Install puts the resulting spans in an input-phase hook. On each call the hook compares the
 * frame count with both ends of each span and changes the paused state only on an exact match.
 */
#include "engine/core/pause_schedule.h"

#include <charconv>

#include "engine/core/application.h"
#include "engine/core/frame_hooks.h"
#include "engine/core/time.h"

namespace nuvo {
namespace {

bool ReadFrame(std::string_view text, std::int64_t& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // from_chars stops at the first character that is no digit, so the end check is what refuses
  // "30x", or the "40-50" left over from "30-40-50".
  return ec == std::errc() && end == text.data() + text.size() && out >= 1;
}

}  // namespace

bool PauseSchedule::Parse(std::string_view text, std::vector<Span>& spans, std::string& error) {
  spans.clear();
  std::int64_t last = 0;
  while (!text.empty()) {
    const auto comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const auto dash = item.find('-');
    Span span;
    if (dash == std::string_view::npos || !ReadFrame(item.substr(0, dash), span.pauseFrame) ||
        !ReadFrame(item.substr(dash + 1), span.resumeFrame)) {
      error = "'" + std::string(item) + "' is not PAUSE-RESUME (two frame numbers from 1, such as 30-40)";
      return false;
    }
    // last is the previous resume frame, 0 at first. After "30-40", "40-50" is refused because 40
    // <= 40, while "41-50" passes.
    if (span.resumeFrame <= span.pauseFrame || span.pauseFrame <= last) {
      error = "'" + std::string(item) + "': each span resumes after it pauses and starts after the one before";
      return false;
    }
    last = span.resumeFrame;
    spans.push_back(span);
  }
  return true;
}

int PauseSchedule::Install(std::vector<Span> spans) {
  if (spans.empty()) return 0;
  return FrameHooks::Add(FramePhase::Input, [spans = std::move(spans)] {
    const std::int64_t frame = Time::FrameCount();
    for (const Span& span : spans) {
      if (frame == span.pauseFrame) Application::SetPaused(true);
      if (frame == span.resumeFrame) Application::SetPaused(false);
    }
  });
}

}  // namespace nuvo
