/*
 * Creates an OpenGL ES 3 context without any surface and binds it to the calling thread. Nothing
 * happens until the first MakeCurrent(), which runs Create() once; its outcome, good or bad, is
 * kept for all later calls. The destructor releases the context but leaves the display
 * initialised.
 */
#include "engine/render/egl_context.h"

#include <cstdio>

#include "engine/render/gles_functions.h"

namespace nuvo {
namespace {

// eglGetError() also resets the stored error, so this must follow the failing call directly and be
// called once.
std::string EglError(const char* what) {
  char code[16];
  std::snprintf(code, sizeof(code), "0x%04X", static_cast<unsigned>(eglGetError()));
  return std::string(what) + " failed (EGL error " + code + ")";
}

}  // namespace

EglContext::~EglContext() {
  if (display_ == nullptr) return;
  auto display = static_cast<EGLDisplay>(display_);
  // Unbound first, because EGL only marks a context for deletion while it is still current.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_ != nullptr) eglDestroyContext(display, static_cast<EGLContext>(context_));
  // The display stays initialised (EGL displays are per process; the next renderer reuses it), and
  // with it the driver stays loaded: its start-up allocations, kept for the process's life, then
  // stay attributable to it.
  eglReleaseThread();
}

bool EglContext::Create(std::string* error) {
  auto fail = [&](std::string text) {
    error_ = std::move(text);
    if (error != nullptr) *error = error_;
    return false;
  };
  // The first context opens the EGL and OpenGL ES libraries.
  std::string why;
  if (!GlesFunctions::Load(&why)) return fail(why);
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay == nullptr) return fail("the EGL library has no platform displays (install libegl-mesa0)");
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0;
  EGLint minor = 0;
  if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE)
    return fail(EglError("opening the surfaceless EGL display"));
  // Stored as soon as it is initialised, so the destructor also cleans up after a later step here
  // has failed.
  display_ = display;
  if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) return fail(EglError("choosing OpenGL ES"));
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  // No config is needed, since the context is never bound to a surface.
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) return fail(EglError("making an OpenGL ES 3.0 context"));
  context_ = context;
  return true;
}

bool EglContext::MakeCurrent(std::string* error) {
  if (current_) return true;
  // Creation is attempted once only. After a failure context_ stays null and each later call
  // returns the text saved in error_.
  if (!tried_) {
    tried_ = true;
    if (!Create(error)) return false;
  }
  if (context_ == nullptr) {
    if (error != nullptr) *error = error_;
    return false;
  }
  if (eglMakeCurrent(static_cast<EGLDisplay>(display_), EGL_NO_SURFACE, EGL_NO_SURFACE,
                     static_cast<EGLContext>(context_)) != EGL_TRUE) {
    // Unlike a failed creation this is not remembered: current_ stays false and the next call
    // tries to bind again.
    if (error != nullptr) *error = EglError("making the OpenGL ES context current");
    return false;
  }
  current_ = true;
  return true;
}

}  // namespace nuvo
