#pragma once
// The SDL2 and SDL2_mixer functions the sound output calls, taken from the libraries when something
// first plays (OnDemandLibrary): a run without sound never loads either.

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <string>

#define HOLDFASTS_MIXER_FUNCTIONS(X) \
  X(SDL_InitSubSystem)               \
  X(SDL_QuitSubSystem)               \
  X(SDL_GetError)                    \
  X(SDL_RWFromConstMem)              \
  X(SDL_GetCurrentAudioDriver)       \
  X(SDL_GetTicks)                    \
  X(SDL_Delay)                       \
  X(Mix_Init)                        \
  X(Mix_OpenAudio)                   \
  X(Mix_CloseAudio)                  \
  X(Mix_QuerySpec)                   \
  X(Mix_AllocateChannels)            \
  X(Mix_LoadWAV_RW)                  \
  X(Mix_QuickLoad_RAW)               \
  X(Mix_FreeChunk)                   \
  X(Mix_PlayChannelTimed)            \
  X(Mix_HaltChannel)                 \
  X(Mix_Pause)                       \
  X(Mix_Resume)                      \
  X(Mix_Paused)                      \
  X(Mix_Playing)                     \
  X(Mix_Volume)                      \
  X(Mix_MasterVolume)                \
  X(Mix_RegisterEffect)              \
  X(Mix_UnregisterEffect)

namespace nuvo {

struct MixerFunctions {
#define HOLDFASTS_MIXER_POINTER(name) decltype(&::name) name = nullptr;
  HOLDFASTS_MIXER_FUNCTIONS(HOLDFASTS_MIXER_POINTER)
#undef HOLDFASTS_MIXER_POINTER

  // Opens both libraries and binds every function on the first call; later calls give the first
  // call's result. Null, with what failed and what to do in `error`, when one is missing.
  static const MixerFunctions* Load(std::string* error = nullptr);
};

}  // namespace nuvo
