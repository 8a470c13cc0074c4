#pragma once
// The tween module (engine/core/module.h). The tweens: Tween, TweenChain, EasingKind, RepeatMode
// and UiTweens.

#include "engine/core/module.h"

namespace nuvo {

Module TweenModule();

}  // namespace nuvo
