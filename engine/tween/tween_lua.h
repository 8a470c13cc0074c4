#pragma once
// Script registrations of the tweening library: Tween, TweenChain, EasingKind, RepeatMode and the
// UI module UiTweens. Run by the tween module (register_tween.h).

namespace nuvo {

void RegisterTweensLua();

}  // namespace nuvo
