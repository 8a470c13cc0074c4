/*
 * Builds tweens that move one property of a UI object to a given value. Each public function
 * supplies three small functions, to read the property, write it and blend two values, and
 * ValueTween joins them into the callback that Tween::Make drives. The start value lives inside
 * that callback, so nothing is read from the target when the tween is created.
 */
#include "engine/tween/ui_tweens.h"

#include <optional>

#include "engine/core/transform.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace nuvo {
namespace {

// A tween of one value of `target`: read when it begins to move, then from + (to - from) * eased.
// The target is only touched while alive (the tween is cancelled once it is destroyed).
template <class T, class V, class Get, class Set, class Mix>
std::shared_ptr<Tween> ValueTween(T& target, V to, double seconds, Get get, Set set, Mix mix) {
  // The callback keeps a raw pointer, which does not keep the target alive. Passing `&target` to
  // Make as well is what ties the tween to the target's life; without it the callback could write
  // to a destroyed object.
  T* t = &target;
  return Tween::Make(
      seconds,
      [t, to, get, set, mix, from = std::optional<V>()](float e) mutable {
        // Read on the first call only, so repeated plays share one start. Going to 100 from 20, an
        // `e` of 0.25 writes 20 + 80 * 0.25 = 40.
        if (!from) from = get(*t);
        set(*t, mix(*from, to, e));
      },
      &target);
}

// `e` is not clamped, so overshooting eases pass the end: from 0 to 10, 1.1 gives 11.
Vector3 Mix3(const Vector3& a, const Vector3& b, float e) { return a + (b - a) * e; }

}  // namespace

std::shared_ptr<Tween> UiTweens::Move(Transform& target, const Vector3& to, double seconds) {
  return ValueTween(target, to, seconds, [](Transform& t) { return t.localPosition; },
                    [](Transform& t, const Vector3& v) { t.localPosition = v; }, &Mix3);
}

std::shared_ptr<Tween> UiTweens::Scale(Transform& target, const Vector3& to, double seconds) {
  return ValueTween(target, to, seconds, [](Transform& t) { return t.localScale; },
                    [](Transform& t, const Vector3& v) { t.localScale = v; }, &Mix3);
}

std::shared_ptr<Tween> UiTweens::Rotate(Transform& target, const Quaternion& to, double seconds) {
  return ValueTween(target, to, seconds, [](Transform& t) { return t.localRotation; },
                    [](Transform& t, const Quaternion& q) { t.localRotation = q; },
                    // Slerp clamps; overshooting eases (back, elastic) stop at the ends.
                    [](const Quaternion& a, const Quaternion& b, float e) { return Quaternion::Slerp(a, b, e); });
}

std::shared_ptr<Tween> UiTweens::AnchoredPosition(RectTransform& target, const Vector2& to, double seconds) {
  return ValueTween(target, to, seconds, [](RectTransform& t) { return t.anchoredPosition; },
                    [](RectTransform& t, const Vector2& v) { t.anchoredPosition = v; },
                    [](const Vector2& a, const Vector2& b, float e) { return a + (b - a) * e; });
}

std::shared_ptr<Tween> UiTweens::Color(Graphic& target, const nuvo::Color& to, double seconds) {
  return ValueTween(target, to, seconds, [](Graphic& g) { return g.GetColor(); },
                    [](Graphic& g, const nuvo::Color& c) { g.SetColor(c); },
                    [](const nuvo::Color& a, const nuvo::Color& b, float e) {
                      // Alpha is blended like the other channels, and none is clamped: from 0.5 to
                      // 1, an `e` of 1.1 gives 1.05. The type needs its namespace here because the
                      // method Color hides it inside the class.
                      return nuvo::Color{a.r + (b.r - a.r) * e, a.g + (b.g - a.g) * e, a.b + (b.b - a.b) * e, a.a + (b.a - a.a) * e};
                    });
}

std::shared_ptr<Tween> UiTweens::Alpha(CanvasGroup& target, float to, double seconds) {
  return ValueTween(target, to, seconds, [](CanvasGroup& g) { return g.alpha; }, [](CanvasGroup& g, float a) { g.alpha = a; },
                    [](float a, float b, float e) { return a + (b - a) * e; });
}

}  // namespace nuvo
