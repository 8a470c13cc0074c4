/*
 * Stores curves keyed by object path, component type and property name, and writes their values
 * into a live object tree. SetCurve admits a binding once CanBind accepts its names;
 * SampleAnimation then walks the bindings, finds each target, evaluates the curve and writes the
 * value by component type. The names CanBind accepts and those the setters handle must match,
 * since a setter ignores a name it does not know.
 */
#include "engine/animation/animation_clip.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace nuvo {
namespace {

// Property names of the form "name.c": the component index of `c` in `components`, or -1.
int ComponentIndex(std::string_view property, std::string_view name, std::string_view components) {
  // The length test comes first, so property[name.size()] stays in range. For "localPosition.y"
  // and "localPosition" it compares 15 with 13 + 2, the dot sits at index 13, and 'y' in "xyz"
  // gives 1.
  if (property.size() != name.size() + 2 || !property.starts_with(name) || property[name.size()] != '.') return -1;
  const std::size_t at = components.find(property.back());
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

float& Axis(Vector3& v, int c) { return c == 0 ? v.x : (c == 1 ? v.y : v.z); }

void SetTransform(Transform& t, const std::string& property, float value) {
  if (const int c = ComponentIndex(property, "localPosition", "xyz"); c >= 0) {
    Axis(t.localPosition, c) = value;
  } else if (const int e = ComponentIndex(property, "localEulerAngles", "xyz"); e >= 0) {
    // The three angles are read and written back together, so a curve for one axis passes on the
    // other two as just read.
    Vector3 angles = t.LocalEulerAngles();
    Axis(angles, e) = value;
    t.SetLocalEulerAngles(angles);
  } else if (const int k = ComponentIndex(property, "localScale", "xyz"); k >= 0) {
    Axis(t.localScale, k) = value;
  }
}

void SetRectTransform(RectTransform& rt, const std::string& property, float value) {
  if (const int c = ComponentIndex(property, "anchoredPosition", "xy"); c >= 0)
    (c == 0 ? rt.anchoredPosition.x : rt.anchoredPosition.y) = value;
  else if (const int d = ComponentIndex(property, "sizeDelta", "xy"); d >= 0)
    (d == 0 ? rt.sizeDelta.x : rt.sizeDelta.y) = value;
}

void SetGraphic(Graphic& graphic, const std::string& property, float value) {
  const int c = ComponentIndex(property, "color", "rgba");
  if (c < 0) return;
  // Each channel has its own binding, so the current colour is read first: a clip that animates
  // only color.a keeps the red, green and blue it finds.
  Color color = graphic.GetColor();
  std::array<float*, 4> channels{&color.r, &color.g, &color.b, &color.a};
  *channels[static_cast<std::size_t>(c)] = value;
  graphic.SetColor(color);
}

}  // namespace

bool AnimationClip::CanBind(const std::string& type, const std::string& property) {
  if (type == "Transform")
    return ComponentIndex(property, "localPosition", "xyz") >= 0 || ComponentIndex(property, "localEulerAngles", "xyz") >= 0 ||
           ComponentIndex(property, "localScale", "xyz") >= 0;
  if (type == "RectTransform")
    return ComponentIndex(property, "anchoredPosition", "xy") >= 0 || ComponentIndex(property, "sizeDelta", "xy") >= 0;
  if (type == "Graphic") return ComponentIndex(property, "color", "rgba") >= 0;
  if (type == "CanvasGroup") return property == "alpha";
  return false;
}

bool AnimationClip::SetCurve(const std::string& path, const std::string& type, const std::string& property,
                             AnimationCurve curve) {
  if (!CanBind(type, property)) return false;
  for (Binding& b : bindings_) {
    if (b.path == path && b.type == type && b.property == property) {
      b.curve = std::move(curve);
      return true;
    }
  }
  bindings_.push_back({path, type, property, std::move(curve)});
  return true;
}

float AnimationClip::length() const {
  float end = 0;
  // Keys are in time order, so back() is the latest. Last keys at 0.5 and 2 give 2; a clip whose
  // keys all lie before 0 gives 0.
  for (const Binding& b : bindings_)
    if (!b.curve.Keys().empty()) end = std::max(end, b.curve.Keys().back().time);
  return end;
}

void AnimationClip::SampleAnimation(GameObject* root, float time) const {
  if (root == nullptr) return;
  for (const Binding& b : bindings_) {
    GameObject* target = b.path.empty() ? root : root->FindDescendant(b.path);
    if (target == nullptr) continue;
    const float value = b.curve.Evaluate(time);
    if (b.type == "Transform") {
      SetTransform(*Transform::Of(*target), b.property, value);
    } else if (b.type == "RectTransform") {
      if (auto* rt = target->GetComponent<RectTransform>()) SetRectTransform(*rt, b.property, value);
    } else if (b.type == "Graphic") {
      if (auto* graphic = target->GetComponent<Graphic>()) SetGraphic(*graphic, b.property, value);
    } else if (b.type == "CanvasGroup") {
      // A cubic curve can overshoot its keys, so a value of 1.2 is stored as 1.
      if (auto* group = target->GetComponent<CanvasGroup>()) group->alpha = std::clamp(value, 0.0f, 1.0f);
    }
  }
}

}  // namespace nuvo
