/*
 * Fills a single static table of function pointers from the two sound libraries and hands it out,
 * or null when loading fails.
 */
#include "engine/audio/mixer_functions.h"

#include "engine/core/on_demand_library.h"

namespace nuvo {

const MixerFunctions* MixerFunctions::Load(std::string* error) {
  static MixerFunctions functions;
  static OnDemandLibrary library("the sound library", {"libSDL2-2.0.so.0", "libSDL2_mixer-2.0.so.0"},
                                 "install libsdl2-2.0-0 and libsdl2-mixer-2.0-0",
                                 [](const OnDemandLibrary& l, std::string* why) {
// Each listed name becomes a Bind call followed by &&, so binding ends at the first failure; the
// closing true completes the chain.
#define HOLDFASTS_MIXER_BIND(name) l.Bind(functions.name, #name, why) &&
                                   return HOLDFASTS_MIXER_FUNCTIONS(HOLDFASTS_MIXER_BIND) true;
#undef HOLDFASTS_MIXER_BIND
                                 });
  return library.Load(error) ? &functions : nullptr;
}

}  // namespace nuvo
