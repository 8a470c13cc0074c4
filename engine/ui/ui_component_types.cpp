#include "engine/ui/ui_component_types.h"

#include "engine/core/component_types.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace nuvo {
namespace {

using nlohmann::json;

Color ReadColor(const json& value, Color fallback) {
  if (!value.is_array() || value.size() < 3) return fallback;
  Color c;
  c.r = value[0].get<float>();
  c.g = value[1].get<float>();
  c.b = value[2].get<float>();
  c.a = value.size() > 3 ? value[3].get<float>() : 1.0f;
  return c;
}

}  // namespace

void RegisterUiComponentTypes() {
  ComponentTypes::Register<Text>("Text", [](Text& t, const json& f, const ObjectResolver&) {
    if (f.contains("text")) t.SetText(f["text"].get<std::string>());
    if (f.contains("fontSize")) t.SetFontSize(f["fontSize"].get<int>());
    if (f.contains("color")) t.SetColor(ReadColor(f["color"], t.GetColor()));
  });
  ComponentTypes::Register<Slider>("Slider", [](Slider& s, const json& f, const ObjectResolver&) {
    if (f.contains("minValue") || f.contains("maxValue"))
      s.SetRange(f.value("minValue", s.MinValue()), f.value("maxValue", s.MaxValue()));
    if (f.contains("value")) s.SetValue(f["value"].get<float>());
  });
  ComponentTypes::Register<Button>("Button", [](Button& b, const json& f, const ObjectResolver&) {
    if (f.contains("interactable")) b.SetInteractable(f["interactable"].get<bool>());
  });
  ComponentTypes::Register<Image>("Image", [](Image& i, const json& f, const ObjectResolver&) {
    if (f.contains("color")) i.SetColor(ReadColor(f["color"], i.GetColor()));
  });
  ComponentTypes::Register<RawImage>("RawImage", [](RawImage& i, const json& f, const ObjectResolver&) {
    if (f.contains("color")) i.SetColor(ReadColor(f["color"], i.GetColor()));
  });
}

}  // namespace nuvo
