#pragma once
// The tweening library's UI module: tweens of a transform's local position, scale and rotation,
// a rect transform's anchored position, a graphic's colour and a canvas group's alpha. Each starts
// from the value the target has when the tween begins to move (after its delay, or when its step
// of a chain comes), and is cancelled silently once the target is destroyed.

#include <memory>

#include "engine/core/math/color.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector2.h"
#include "engine/core/math/vector3.h"
#include "engine/tween/tween.h"

namespace nuvo {

class CanvasGroup;
class Graphic;
class RectTransform;
class Transform;

class UiTweens {
 public:
  static std::shared_ptr<Tween> Move(Transform& target, const Vector3& to, double seconds);
  static std::shared_ptr<Tween> Scale(Transform& target, const Vector3& to, double seconds);
  static std::shared_ptr<Tween> Rotate(Transform& target, const Quaternion& to, double seconds);
  static std::shared_ptr<Tween> AnchoredPosition(RectTransform& target, const Vector2& to, double seconds);
  static std::shared_ptr<Tween> Color(Graphic& target, const nuvo::Color& to, double seconds);
  static std::shared_ptr<Tween> Alpha(CanvasGroup& target, float to, double seconds);
};

}  // namespace nuvo
