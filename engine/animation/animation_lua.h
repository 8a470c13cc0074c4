#pragma once
// Script registrations of the animation types: Keyframe, AnimationCurve, WrapMode, AnimationClip.
// Each call registers once per process.

namespace nuvo {

void RegisterAnimationLua();

}  // namespace nuvo
