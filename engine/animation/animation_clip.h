#pragma once
// An animation clip: curves over time, each bound to one property of an object below the object
// the clip is sampled on (a path of child names, "" for that object itself). Sampling at a time
// sets every bound property to its curve's value there; the clip keeps no playing state.
//
// Bindable properties, by component type and property name:
//   "Transform"     localPosition.x/.y/.z, localEulerAngles.x/.y/.z, localScale.x/.y/.z
//   "RectTransform" anchoredPosition.x/.y, sizeDelta.x/.y
//   "Graphic"       color.r/.g/.b/.a (any drawn control: Text, Image, RawImage, ...)
//   "CanvasGroup"   alpha

#include <string>
#include <vector>

#include "engine/animation/animation_curve.h"
#include "engine/core/object.h"

namespace nuvo {

class GameObject;

class AnimationClip : public Object {
 public:
  explicit AnimationClip(std::string name = {}) : Object(std::move(name)) {}

  struct Binding {
    std::string path;
    std::string type;
    std::string property;
    AnimationCurve curve;
  };

  // Binds `curve` to a property (replacing a curve bound to the same one). False when the
  // component type or the property is not one a clip can animate.
  bool SetCurve(const std::string& path, const std::string& type, const std::string& property, AnimationCurve curve);
  void ClearCurves() { bindings_.clear(); }
  const std::vector<Binding>& Bindings() const { return bindings_; }

  // The time of the last key of any curve (seconds); 0 without curves.
  float length() const;

  // Sets every bound property of `root`'s tree to its curve's value at `time`. Objects or
  // components that are missing are skipped (a clip made for a fuller tree still plays).
  void SampleAnimation(GameObject* root, float time) const;

  // True for a component type and property name a clip can bind.
  static bool CanBind(const std::string& type, const std::string& property);

 private:
  std::vector<Binding> bindings_;
};

}  // namespace nuvo
