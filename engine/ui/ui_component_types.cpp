/*
 * Registers, for the UI components and for Camera and ParticleSystem, functions that fill a
 * component from a document's JSON fields. An absent field usually keeps what the component
 * already holds, because that value is passed as the default or the setter is skipped. References
 * to other objects go through the ObjectResolver, and assets through AssetLookup. Fields of the
 * wrong JSON type differ by reader: ReadVector and ReadEnum ignore them, while the direct get and
 * value calls throw.
 */
#include "engine/ui/ui_component_types.h"

#include <array>
#include <string_view>

#include "engine/assets/asset_lookup.h"
#include "engine/assets/material.h"
#include "engine/assets/sprite.h"
#include "engine/assets/texture2d.h"
#include "engine/core/component_types.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/document_colors.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace nuvo {
namespace {

using nlohmann::json;

// Anything but an array of exactly two elements leaves the vector untouched; the elements
// themselves must be numbers, or get throws.
void ReadVector(const json& fields, const char* key, Vector2& out) {
  const auto it = fields.find(key);
  if (it != fields.end() && it->is_array() && it->size() == 2) out = {(*it)[0].get<float>(), (*it)[1].get<float>()};
}

// An enumeration by name; an unknown name keeps the value and logs a warning.
template <class E, std::size_t N>
void ReadEnum(const json& fields, const char* key, const std::array<std::string_view, N>& names, E& out) {
  const auto it = fields.find(key);
  if (it == fields.end() || !it->is_string()) return;
  const std::string name = it->get<std::string>();
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == name) {
      // The position in the list becomes the value, so the names must stand in the enumeration's
      // order, counted from 0 without gaps: "Sliced" at index 1 gives ImageType::Sliced.
      out = static_cast<E>(i);
      return;
    }
  Log::Warning("UI document: unknown " + std::string(key) + " \"" + name + "\"");
}

// Null covers three cases: the field is absent, the object isn't resolved, or it lacks the
// component. Callers treat them alike and leave their reference as it was.
template <class T>
T* ComponentOf(const json& fields, const char* key, const ObjectResolver& resolver) {
  const auto it = fields.find(key);
  if (it == fields.end()) return nullptr;
  GameObject* object = resolver.Resolve(*it);
  return object != nullptr ? object->GetComponent<T>() : nullptr;
}

// Reads the fields shared by the Graphic controls; Text, Image and RawImage call it before their
// own. A material field that yields no material keeps the current one.
void ReadGraphic(Graphic& g, const json& f) {
  if (f.contains("color")) g.SetColor(DocumentColors::ToColor(f["color"], g.GetColor()));
  if (f.contains("raycastTarget")) g.SetRaycastTarget(f["raycastTarget"].get<bool>());
  if (Material* material = AssetLookup::FromField<Material>(f, "material")) g.SetMaterial(material);
}

// The order must match TextAnchor, since ReadEnum casts the index: rows from top to bottom, each
// from left to right, so "MiddleCenter" is 4.
constexpr std::array<std::string_view, 9> kAnchors = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                                       "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                       "LowerLeft",  "LowerCenter",  "LowerRight"};
constexpr std::array<std::string_view, 2> kFitModes = {"Unconstrained", "PreferredSize"};

}  // namespace

void RegisterUiComponentTypes() {
  ComponentTypes::Register<RectTransform>("RectTransform", [](RectTransform& rt, const json& f, const ObjectResolver&) {
    ReadVector(f, "anchorMin", rt.anchorMin);
    ReadVector(f, "anchorMax", rt.anchorMax);
    ReadVector(f, "pivot", rt.pivot);
    ReadVector(f, "anchoredPosition", rt.anchoredPosition);
    ReadVector(f, "sizeDelta", rt.sizeDelta);
  });
  ComponentTypes::Register<Canvas>("Canvas", [](Canvas& c, const json& f, const ObjectResolver& r) {
    ReadEnum(f, "renderMode", std::array<std::string_view, 2>{"Overlay", "Camera"}, c.renderMode);
    if (Camera* camera = ComponentOf<Camera>(f, "camera", r)) c.SetWorldCamera(camera);
    // The default passed to value also fixes the type the JSON number is converted to, here that
    // of the member.
    c.sortingOrder = f.value("sortingOrder", c.sortingOrder);
    ReadVector(f, "referenceResolution", c.referenceResolution);
    c.matchWidthOrHeight = f.value("matchWidthOrHeight", c.matchWidthOrHeight);
    ReadEnum(f, "screenMatchMode", std::array<std::string_view, 3>{"MatchWidthOrHeight", "Expand", "Shrink"},
             c.screenMatchMode);
    c.minTextPixels = f.value("minTextPixels", c.minTextPixels);
  });
  ComponentTypes::Register<Dropdown>("Dropdown", [](Dropdown& d, const json& f, const ObjectResolver&) {
    // Options are appended to those already in the list. Entries that aren't strings are skipped,
    // which moves the later ones up an index.
    if (const auto it = f.find("options"); it != f.end() && it->is_array())
      for (const json& option : *it)
        if (option.is_string()) d.options.push_back(Dropdown::OptionData{option.get<std::string>(), {}});
    // The value follows the options so that the list is filled by then. When the field is absent 0
    // is passed, not the dropdown's current value.
    d.SetValueWithoutNotify(f.value("value", 0));
  });
  ComponentTypes::Register<CanvasGroup>("CanvasGroup", [](CanvasGroup& g, const json& f, const ObjectResolver&) {
    g.alpha = f.value("alpha", g.alpha);
    g.interactable = f.value("interactable", g.interactable);
    g.blocksRaycasts = f.value("blocksRaycasts", g.blocksRaycasts);
  });
  ComponentTypes::Register<ContentSizeFitter>("ContentSizeFitter",
                                              [](ContentSizeFitter& c, const json& f, const ObjectResolver&) {
                                                ReadEnum(f, "horizontalFit", kFitModes, c.horizontalFit);
                                                ReadEnum(f, "verticalFit", kFitModes, c.verticalFit);
                                              });
  ComponentTypes::Register<Camera>("Camera", [](Camera& c, const json& f, const ObjectResolver&) {
    c.SetDepth(f.value("depth", c.Depth()));
    c.SetOrthographicSize(f.value("orthographicSize", c.OrthographicSize()));
    // ReadEnum writes through a reference, so a property behind a getter and setter is read into a
    // local and stored back; an unknown name stores the old value again.
    CameraClearFlags flags = c.ClearFlags();
    ReadEnum(f, "clearFlags", std::array<std::string_view, 3>{"SolidColor", "Depth", "Nothing"}, flags);
    c.SetClearFlags(flags);
    if (f.contains("backgroundColor")) c.SetBackgroundColor(DocumentColors::ToColor(f["backgroundColor"], c.BackgroundColor()));
  });
  ComponentTypes::Register<ParticleSystem>("ParticleSystem", [](ParticleSystem& p, const json& f, const ObjectResolver&) {
    // Pairs each key with a pointer to its member so one loop can read them. The members in this
    // list must share one type, or the list's type can't be deduced.
    for (const auto& [key, field] : {std::pair{"rate", &p.rate}, std::pair{"lifetime", &p.lifetime},
                                     std::pair{"startSpeed", &p.startSpeed}, std::pair{"spreadAngle", &p.spreadAngle},
                                     std::pair{"startSize", &p.startSize}, std::pair{"endSize", &p.endSize}})
      *field = f.value(key, *field);
    DocumentColors::ReadColor(f, "startColor", p.startColor);
    DocumentColors::ReadColor(f, "endColor", p.endColor);
    p.maxParticles = f.value("maxParticles", p.maxParticles);
    p.playOnAwake = f.value("playOnAwake", p.playOnAwake);
    p.sortingOrder = f.value("sortingOrder", p.sortingOrder);
  });
  ComponentTypes::Register<Text>("Text", [](Text& t, const json& f, const ObjectResolver&) {
    ReadGraphic(t, f);
    if (f.contains("text")) t.SetText(f["text"].get<std::string>());
    if (f.contains("fontSize")) t.SetFontSize(f["fontSize"].get<int>());
    TextAnchor alignment = t.Alignment();
    ReadEnum(f, "alignment", kAnchors, alignment);
    t.SetAlignment(alignment);
    // The document names overflow while the control stores wrapping, so the flag is inverted on
    // the way in and out. ReadEnum casts the index to bool here: "Wrap" is 0, false, and
    // "Overflow" is 1, true.
    bool overflow = !t.HorizontalWrap();
    ReadEnum(f, "horizontalOverflow", std::array<std::string_view, 2>{"Wrap", "Overflow"}, overflow);
    t.SetHorizontalWrap(!overflow);
    if (f.contains("lineSpacing")) t.SetLineSpacing(f["lineSpacing"].get<float>());
  });
  ComponentTypes::Register<Slider>("Slider", [](Slider& s, const json& f, const ObjectResolver& r) {
    // The range must come before the value: with the default 0..1, a value of 40 would be clamped
    // to 1 before a maximum of 100 arrived. A bound given alone is paired with the current other
    // one, and SetRange sorts them, so a minimum of 5 against a maximum of 1 gives 1..5.
    if (f.contains("minValue") || f.contains("maxValue"))
      s.SetRange(f.value("minValue", s.MinValue()), f.value("maxValue", s.MaxValue()));
    // A value that differs from the current one raises onValueChanged, even while the document is
    // being read.
    if (f.contains("value")) s.SetValue(f["value"].get<float>());
    // Both setters refresh the visuals, so a rectangle linked after the value still takes its
    // anchors from it, replacing the x anchors it had.
    if (RectTransform* fill = ComponentOf<RectTransform>(f, "fillRect", r)) s.SetFillRect(fill);
    if (RectTransform* handle = ComponentOf<RectTransform>(f, "handleRect", r)) s.SetHandleRect(handle);
  });
  ComponentTypes::Register<Button>("Button", [](Button& b, const json& f, const ObjectResolver& r) {
    if (f.contains("interactable")) b.SetInteractable(f["interactable"].get<bool>());
    if (Graphic* target = ComponentOf<Graphic>(f, "targetGraphic", r)) b.SetTargetGraphic(target);
  });
  ComponentTypes::Register<Image>("Image", [](Image& i, const json& f, const ObjectResolver&) {
    ReadGraphic(i, f);
    // A sprite that isn't found leaves the image's current one in place.
    if (Sprite* sprite = AssetLookup::FromField<Sprite>(f, "sprite")) i.SetSprite(sprite);
    ImageType type = i.Type();
    ReadEnum(f, "imageType", std::array<std::string_view, 2>{"Simple", "Sliced"}, type);
    i.SetType(type);
  });
  ComponentTypes::Register<RawImage>("RawImage", [](RawImage& i, const json& f, const ObjectResolver&) {
    ReadGraphic(i, f);
    // Only a Texture2D is looked up here; a RenderTexture or another UV rectangle has to be set
    // through the control's own setters.
    if (Texture2D* texture = AssetLookup::FromField<Texture2D>(f, "texture")) i.SetTexture(texture);
  });
}

}  // namespace nuvo
