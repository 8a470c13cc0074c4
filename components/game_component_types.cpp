/*
 * Tells the component type registry how each game UI component is filled from the JSON fields of a
 * UI document. The readers overwrite a number only when the document holds one of a fitting type;
 * otherwise the component's default stays. Shaders and materials are looked up as assets, and a
 * failed lookup likewise leaves the field as it was. CustomWebPane differs from the others, as its
 * reader calls operations on the pane instead of setting fields.
 */
#include "components/game_component_types.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "components/control_angle_rimlight.h"
#include "components/custom_web_pane.h"
#include "components/gradient.h"
#include "components/set_flowlight.h"
#include "components/set_logo_flash.h"
#include "components/set_water_shake.h"
#include "components/text_max_width.h"
#include "components/touch_event_com.h"
#include "components/turn_grey.h"
#include "engine/assets/asset_lookup.h"
#include "engine/core/component_types.h"
#include "engine/core/log.h"
#include "engine/ui/document_colors.h"

namespace {

using nlohmann::json;
using nuvo::AssetLookup;
using nuvo::DocumentColors;
using nuvo::ObjectResolver;

// T must be written out at each call: it cannot be deduced from a lambda, and once it is named the
// lambda converts to the std::function.
template <class T>
void Register(const char* name, std::function<void(T&, const json&, const ObjectResolver&)> reader) {
  nuvo::ComponentTypes::Register<T>(name, std::move(reader));
}

void ReadFloat(const json& fields, const char* key, float& out) {
  const auto it = fields.find(key);
  // Whole numbers are accepted as well, so 5 is read as 5.0; the string "5" is ignored.
  if (it != fields.end() && it->is_number()) out = it->get<float>();
}

// The shader a document names: a live shader of that name, else the asset at that package path.
void ReadShader(const json& fields, nuvo::Ref<nuvo::Shader>& out) {
  if (nuvo::Shader* shader = AssetLookup::FromField<nuvo::Shader>(fields, "shader")) out = shader;
}

}  // namespace

void RegisterGameComponentTypes() {
  // This type is registered without a reader, so no fields are read for it here.
  nuvo::ComponentTypes::Register<TouchEventCom>("TouchEventCom");
  Register<TextMaxWidth>("TextMaxWidth", [](TextMaxWidth& t, const json& f, const ObjectResolver&) {
    // contains has to come first, because [] on a constant JSON object must not be used with a
    // missing key. Only integers count: 200 is taken, 200.0 is not.
    if (f.contains("MAX_WIDTH") && f["MAX_WIDTH"].is_number_integer()) t.MAX_WIDTH = f["MAX_WIDTH"].get<int>();
  });
  Register<Gradient>("Gradient", [](Gradient& g, const json& f, const ObjectResolver&) {
    DocumentColors::ReadColor32(f, "topColor", g.topColor);
    DocumentColors::ReadColor32(f, "bottomColor", g.bottomColor);
    ReadFloat(f, "center", g.center);
  });
  Register<SetFlowlight>("SetFlowlight", [](SetFlowlight& s, const json& f, const ObjectResolver&) {
    ReadShader(f, s.shader);
    DocumentColors::ReadColor(f, "color", s.color);
    ReadFloat(f, "power", s.power);
    ReadFloat(f, "speed", s.speed);
    ReadFloat(f, "largeWidth", s.largeWidth);
    ReadFloat(f, "littleWidth", s.littleWidth);
    ReadFloat(f, "length", s.length);
    ReadFloat(f, "skewRadio", s.skewRadio);
    ReadFloat(f, "moveTime", s.moveTime);
  });
  Register<SetLogoFlash>("SetLogoFlash", [](SetLogoFlash& s, const json& f, const ObjectResolver&) {
    DocumentColors::ReadColor(f, "color", s.color);
    ReadShader(f, s.shader);
    ReadFloat(f, "angle", s.angle);
    ReadFloat(f, "width", s.width);
    ReadFloat(f, "loopTime", s.loopTime);
    ReadFloat(f, "interval", s.interval);
  });
  Register<SetWaterShake>("SetWaterShake", [](SetWaterShake& s, const json& f, const ObjectResolver&) {
    ReadShader(f, s.shader);
    ReadFloat(f, "magnitude", s.magnitude);
    ReadFloat(f, "frequency", s.frequency);
    ReadFloat(f, "inverseWaveLen", s.inverseWaveLen);
    ReadFloat(f, "speed", s.speed);
  });
  Register<ControlAngleRimlight>("ControlAngleRimlight", [](ControlAngleRimlight& c, const json& f, const ObjectResolver&) {
    DocumentColors::ReadColor(f, "color", c.color);
    ReadShader(f, c.shader);
    ReadFloat(f, "Rate", c.Rate);
  });
  Register<TurnGrey>("TurnGrey", [](TurnGrey& t, const json& f, const ObjectResolver&) {
    // The default stays in place when the lookup gives no material.
    if (nuvo::Material* grey = AssetLookup::FromField<nuvo::Material>(f, "grey")) t.grey = grey;
  });
  // The view is placed and shown before it loads, so its first frame is already of the right size.
  Register<CustomWebPane>("CustomWebPane", [](CustomWebPane& pane, const json& f, const ObjectResolver&) {
    if (const auto rect = f.find("rect"); rect != f.end()) {
      // All four entries are checked before any is converted, since get<int> throws on a string. A
      // fraction is cut off, so 10.7 becomes 10. A rect of another shape is only logged, and the
      // remaining fields are still read.
      if (rect->is_array() && rect->size() == 4 && std::all_of(rect->begin(), rect->end(), [](const json& v) { return v.is_number(); }))
        pane.SetRect((*rect)[0].get<int>(), (*rect)[1].get<int>(), (*rect)[2].get<int>(), (*rect)[3].get<int>());
      else
        nuvo::Log::Warning("UI document: CustomWebPane rect is not [x, y, width, height]");
    }
    // A missing "visible" means false, but one that is present has to be a boolean, because
    // value() throws on another type.
    if (f.value("visible", false)) pane.Show();
    // Loading stays last, after the placing and showing above; a url that is not a string is
    // passed over silently.
    if (const auto url = f.find("url"); url != f.end() && url->is_string()) pane.LoadUrl(url->get<std::string>());
  });
}
