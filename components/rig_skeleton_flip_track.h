#pragma once
// A timeline track that mirrors a skeleton: bound to a RigSkeleton (or the object carrying one), its
// mixer sets the skeleton's scale signs from the active flip clips each frame: ScaleX -1 while an
// active clip has flipX, ScaleY -1 while one has flipY, 1 otherwise (no active clip: unflipped).

#include "engine/timeline/timeline.h"

class RigSkeletonFlipTrack : public nuvo::TimelineTrack {
 public:
  nuvo::ClipInstance& CreateMixer(nuvo::ClipGraph& graph, nuvo::GameObject* owner, int inputCount) const override;
};
