#pragma once
// The mixer of a skeleton flip track: reads flipX and flipY of its active RigSkeletonFlipBehaviour
// inputs (weight above 0) and sets the bound skeleton's scale signs.

#include "engine/timeline/clip_behaviour.h"

class RigSkeletonFlipMixer : public nuvo::ClipBehaviour {
 public:
  void ProcessFrame(nuvo::ClipInstance& self, nuvo::Object* binding) override;
};
