/*
 * Combines the active flip clips of a track into one pair of scale signs, written to the skeleton
 * on each processed frame.
 */
#include "components/rig_skeleton_flip_mixer.h"

#include "components/rig_skeleton_flip_behaviour.h"
#include "engine/core/game_object.h"
#include "engine/timeline/clip_instance.h"
#include "engine/ui/rig_skeleton.h"

void RigSkeletonFlipMixer::ProcessFrame(nuvo::ClipInstance& self, nuvo::Object* binding) {
  auto* skeleton = dynamic_cast<nuvo::RigSkeleton*>(binding);
  if (auto* object = dynamic_cast<nuvo::GameObject*>(binding)) skeleton = object->GetComponent<nuvo::RigSkeleton>();
  if (skeleton == nullptr) return;
  bool flipX = false;
  bool flipY = false;
  for (int i = 0; i < self.InputCount(); ++i) {
    const nuvo::ClipInstance* input = self.Input(i);
    const auto* flip = input != nullptr ? input->BehaviourAs<RigSkeletonFlipBehaviour>() : nullptr;
    if (flip == nullptr || self.InputWeight(i) <= 0) continue;
    // Flags combine by OR, so two overlapping clips that both set flipX give -1, not a double flip
    // back to 1.
    flipX = flipX || flip->flipX;
    flipY = flipY || flip->flipY;
  }
  // Written even when no clip is active, which is what returns the skeleton to 1 after a clip
  // ends.
  skeleton->SetScaleX(flipX ? -1.0f : 1.0f);
  skeleton->SetScaleY(flipY ? -1.0f : 1.0f);
}
