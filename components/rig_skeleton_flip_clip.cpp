/*
 * Makes a clip's graph instance from its stored flip settings, with zero inputs.
 */
#include "components/rig_skeleton_flip_clip.h"

#include "engine/timeline/clip_graph.h"

nuvo::ClipInstance& RigSkeletonFlipClip::CreateInstance(nuvo::ClipGraph& graph, nuvo::GameObject* /*owner*/) const {
  return graph.Create(template_, 0);
}
