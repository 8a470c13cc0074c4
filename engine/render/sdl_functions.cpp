/*
 * Fills one shared table of SDL function pointers at run time and gives out its address only when
 * loading succeeded.
 */
#include "engine/render/sdl_functions.h"

#include "engine/core/on_demand_library.h"

namespace nuvo {

const SdlFunctions* SdlFunctions::Load(std::string* error) {
  static SdlFunctions functions;
  static OnDemandLibrary library("the window library", {"libSDL2-2.0.so.0"}, "install libsdl2-2.0-0",
                                 [](const OnDemandLibrary& l, std::string* why) {
// The chain of && stops at the first function that does not bind.
#define HOLDFASTS_SDL_BIND(name) l.Bind(functions.name, #name, why) &&
                                   return HOLDFASTS_SDL_FUNCTIONS(HOLDFASTS_SDL_BIND) true;
#undef HOLDFASTS_SDL_BIND
                                 });
  return library.Load(error) ? &functions : nullptr;
}

}  // namespace nuvo
