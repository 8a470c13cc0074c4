/*
 * Takes the latest clip end over all tracks as the timeline's length: clips over 0..2 and 1..4
 * give 4, no clips give 0.
 */
#include "engine/timeline/timeline.h"

#include <algorithm>

namespace nuvo {

double Timeline::Duration() const {
  double end = 0;
  for (const auto& track : tracks)
    for (const TimelineClip& clip : track->clips) end = std::max(end, clip.start + clip.duration);
  return end;
}

}  // namespace nuvo
