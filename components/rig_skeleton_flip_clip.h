#pragma once
// The clip of a skeleton flip track: its settings are a RigSkeletonFlipBehaviour, copied into each
// instance the clip makes (no inputs); it supports no blending, looping, extrapolation, speed change
// or start offset.
//
// The stored settings are `template` in documents and scripts; `template` is a C++ keyword, so the
// member is template_.

#include "components/rig_skeleton_flip_behaviour.h"
#include "engine/timeline/clip_asset.h"

class RigSkeletonFlipClip : public nuvo::ClipAsset {
 public:
  RigSkeletonFlipBehaviour template_;

  nuvo::ClipInstance& CreateInstance(nuvo::ClipGraph& graph, nuvo::GameObject* owner) const override;
  nuvo::ClipCapabilities Capabilities() const override { return nuvo::ClipCapabilities::None; }
};
