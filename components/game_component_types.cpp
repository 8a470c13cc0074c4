#include "components/game_component_types.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "components/gradient.h"
#include "components/text_max_width.h"
#include "components/touch_event_com.h"
#include "engine/core/component_types.h"
#include "engine/core/log.h"

namespace {

using nlohmann::json;

// A 32-bit colour field: [r, g, b, a] bytes (alpha 255 when left out); anything else keeps the value
// and logs a warning naming the field.
void ReadColor32(const json& fields, const char* key, nuvo::Color32& out) {
  const auto it = fields.find(key);
  if (it == fields.end()) return;
  const bool bytes = it->is_array() && (it->size() == 3 || it->size() == 4) &&
                     std::all_of(it->begin(), it->end(), [](const json& v) {
                       return v.is_number_integer() && v.get<int>() >= 0 && v.get<int>() <= 255;
                     });
  if (!bytes) {
    nuvo::Log::Warning("UI document: " + std::string(key) + " is not [r, g, b, a] bytes 0 to 255");
    return;
  }
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>((*it)[i].get<int>()); };
  out = {byte(0), byte(1), byte(2), it->size() == 4 ? byte(3) : std::uint8_t{255}};
}

}  // namespace

void RegisterGameComponentTypes() {
  nuvo::ComponentTypes::Register<TouchEventCom>("TouchEventCom");
  nuvo::ComponentTypes::Register<TextMaxWidth>("TextMaxWidth", [](TextMaxWidth& t, const json& f, const nuvo::ObjectResolver&) {
    t.MAX_WIDTH = f.value("MAX_WIDTH", t.MAX_WIDTH);
  });
  nuvo::ComponentTypes::Register<Gradient>("Gradient", [](Gradient& g, const json& f, const nuvo::ObjectResolver&) {
    ReadColor32(f, "topColor", g.topColor);
    ReadColor32(f, "bottomColor", g.bottomColor);
    g.center = f.value("center", g.center);
  });
}
