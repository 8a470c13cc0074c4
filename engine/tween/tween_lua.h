#pragma once
// Script registrations of the tweening library: Tween, TweenChain, EasingKind, RepeatMode and the
// UI module UiTweens. Call before the first environment opens; calling again does nothing.

namespace nuvo {

void RegisterTweensLua();

}  // namespace nuvo
