/*
 * Fills the font function pointers through one static library object, whose callback binds the
 * header's list in order.
 */
#include "engine/render/font_functions.h"

#include "engine/core/on_demand_library.h"

namespace nuvo {

bool FontFunctions::Load(std::string* error) {
  static OnDemandLibrary library("the font library", {"libfreetype.so.6", "libharfbuzz.so.0"},
                                 "install libfreetype6 and libharfbuzz0b",
                                 [](const OnDemandLibrary& l, std::string* why) {
#define HOLDFASTS_FONT_BIND(name) l.Bind(name, #name, why) &&
                                   // Each list entry expands to a bind followed by &&, so the
                                   // first failure ends the chain; the final true completes it.
                                   return HOLDFASTS_FONT_FUNCTIONS(HOLDFASTS_FONT_BIND) true;
#undef HOLDFASTS_FONT_BIND
                                 });
  return library.Load(error);
}

}  // namespace nuvo
