#pragma once
// The SDL2 functions the desktop window calls, taken from the library when the first window opens
// (OnDemandLibrary): a headless start, the default, never loads SDL2 and the display libraries it
// pulls in.

#include <SDL2/SDL.h>

#include <string>

#define HOLDFASTS_SDL_FUNCTIONS(X) \
  X(SDL_SetHint)                   \
  X(SDL_Init)                      \
  X(SDL_QuitSubSystem)             \
  X(SDL_GetError)                  \
  X(SDL_GetCurrentVideoDriver)     \
  X(SDL_CreateWindow)              \
  X(SDL_DestroyWindow)             \
  X(SDL_GetWindowSize)             \
  X(SDL_GL_SetAttribute)           \
  X(SDL_GL_CreateContext)          \
  X(SDL_GL_DeleteContext)          \
  X(SDL_GL_MakeCurrent)            \
  X(SDL_GL_SetSwapInterval)        \
  X(SDL_GL_GetDrawableSize)        \
  X(SDL_GL_SwapWindow)             \
  X(SDL_PollEvent)

namespace nuvo {

struct SdlFunctions {
#define HOLDFASTS_SDL_POINTER(name) decltype(&::name) name = nullptr;
  HOLDFASTS_SDL_FUNCTIONS(HOLDFASTS_SDL_POINTER)
#undef HOLDFASTS_SDL_POINTER

  // Opens the library and binds every function on the first call; later calls give the first call's
  // result. Null, with what failed and what to do in `error`, when the library or a function is
  // missing.
  static const SdlFunctions* Load(std::string* error = nullptr);
};

}  // namespace nuvo
