/*
 * Gives the graph a fresh flip mixer with the requested number of inputs; the mixer has no
 * settings of its own.
 */
#include "components/rig_skeleton_flip_track.h"

#include "components/rig_skeleton_flip_mixer.h"
#include "engine/timeline/clip_graph.h"

nuvo::ClipInstance& RigSkeletonFlipTrack::CreateMixer(nuvo::ClipGraph& graph, nuvo::GameObject* /*owner*/,
                                                      int inputCount) const {
  return graph.Create(RigSkeletonFlipMixer{}, inputCount);
}
