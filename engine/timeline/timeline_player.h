#pragma once
// Plays a timeline by game time: Play builds the clip graph (each track's mixer with the instances
// of its clips as inputs) and from then on every frame's Update weights each clip 1 while it is
// active and 0 otherwise, and lets each mixer work on its track's binding. With playOnStart the
// timeline plays from the component's Start. It keeps playing past the end (every clip inactive).

#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/timeline/clip_graph.h"
#include "engine/timeline/timeline.h"

namespace nuvo {

class TimelinePlayer : public Behaviour {
 public:
  std::shared_ptr<Timeline> timeline;
  bool playOnStart = true;

  void Start() override;
  void Update() override;

  // (Re)starts the timeline at time 0, now.
  void Play();
  void Stop();
  bool Playing() const { return playing_; }
  // Seconds since Play.
  double Time() const;

 private:
  // Weights the clips for `time` and runs the mixers.
  void Evaluate(double time);

  ClipGraph graph_;
  std::vector<ClipInstance*> mixers_;  // one per track, in track order
  double startTime_ = 0;
  bool playing_ = false;
};

}  // namespace nuvo
