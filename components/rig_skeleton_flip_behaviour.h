#pragma once
// The data of one flip clip: mirror the skeleton horizontally and/or vertically while the clip is
// active. Stored with the timeline (as the clip's template) and copied into each clip instance.

#include "engine/timeline/clip_behaviour.h"

class RigSkeletonFlipBehaviour : public nuvo::ClipBehaviour {
 public:
  bool flipX = false;
  bool flipY = false;
};
