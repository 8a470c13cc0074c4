/*
 * Replaces the do-nothing EGL and OpenGL ES pointers with the libraries' functions, through one
 * static library object.
 */
#include "engine/render/gles_functions.h"

#include "engine/core/on_demand_library.h"

namespace nuvo {

bool GlesFunctions::Load(std::string* error) {
  static OnDemandLibrary library("the OpenGL ES library", {"libEGL.so.1", "libGLESv2.so.2"},
                                 "install libegl1 and libgles2", [](const OnDemandLibrary& l, std::string* why) {
#define HOLDFASTS_GL_BIND(name) l.Bind(name, #name, why) &&
                                   // Both lists form one && chain, EGL first; a failed bind ends
                                   // it, so the pointers after it keep their do-nothing defaults.
                                   return HOLDFASTS_EGL_FUNCTIONS(HOLDFASTS_GL_BIND)
                                       HOLDFASTS_GLES_FUNCTIONS(HOLDFASTS_GL_BIND) true;
#undef HOLDFASTS_GL_BIND
                                 });
  return library.Load(error);
}

}  // namespace nuvo
