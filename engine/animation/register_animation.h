#pragma once
// The animation module (engine/core/module.h). The animation types: Keyframe, AnimationCurve,
// WrapMode and AnimationClip.

#include "engine/core/module.h"

namespace nuvo {

Module AnimationModule();

}  // namespace nuvo
