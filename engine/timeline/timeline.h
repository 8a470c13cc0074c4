#pragma once
// A timeline: tracks of clips, each clip with a start and a duration in seconds. A track makes the
// mixer that its clips feed (one input per clip, weighted 1 while the clip is active, else 0) and is
// bound to the object its mixer works on.

#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/timeline/clip_asset.h"

namespace nuvo {

struct TimelineClip {
  double start = 0;
  double duration = 0;
  std::shared_ptr<ClipAsset> asset;

  // Active from its start up to (not including) its end.
  bool ActiveAt(double time) const { return time >= start && time < start + duration; }
};

class TimelineTrack {
 public:
  virtual ~TimelineTrack() = default;
  // The track's mixer in `graph`, with one input per clip.
  virtual ClipInstance& CreateMixer(ClipGraph& graph, GameObject* owner, int inputCount) const = 0;

  std::vector<TimelineClip> clips;
  Ref<Object> binding;
};

class Timeline {
 public:
  std::vector<std::unique_ptr<TimelineTrack>> tracks;

  // The end of its last clip.
  double Duration() const;
};

}  // namespace nuvo
