#pragma once
// Script registrations of the animation types: Keyframe, AnimationCurve, WrapMode, AnimationClip.
// Run by the animation module (register_animation.h).

namespace nuvo {

void RegisterAnimationLua();

}  // namespace nuvo
