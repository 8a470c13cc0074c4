#include "engine/render/egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace nuvo {
namespace {

std::string EglError(const char* what) {
  char code[16];
  std::snprintf(code, sizeof(code), "0x%04X", static_cast<unsigned>(eglGetError()));
  return std::string(what) + " failed (EGL error " + code + ")";
}

}  // namespace

EglContext::EglContext(std::function<void()> prepare)
    : pending_(std::async(std::launch::async, [prepare = std::move(prepare)] { return Create(prepare); })) {}

EglContext::~EglContext() {
  if (pending_.valid()) handles_ = pending_.get();
  if (handles_.display == nullptr) return;
  auto display = static_cast<EGLDisplay>(handles_.display);
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (handles_.context != nullptr) eglDestroyContext(display, static_cast<EGLContext>(handles_.context));
  // The display stays initialised (EGL displays are per process; the next renderer reuses it), and
  // with it the driver stays loaded: its start-up allocations, kept for the process's life, then
  // stay attributable to it.
  eglReleaseThread();
}

EglContext::Handles EglContext::Create(const std::function<void()>& prepare) {
  Handles out;
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay == nullptr) {
    out.error = "the EGL library has no platform displays (install libegl-mesa0)";
    return out;
  }
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0;
  EGLint minor = 0;
  if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE) {
    out.error = EglError("opening the surfaceless EGL display");
    return out;
  }
  out.display = display;
  if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) {
    out.error = EglError("choosing OpenGL ES");
    return out;
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) {
    out.error = EglError("making an OpenGL ES 3.0 context");
    return out;
  }
  out.context = context;
  if (prepare) {
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE) {
      prepare();
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
  }
  // The worker thread lets go of EGL's per-thread state; the context is made current on the main thread.
  eglReleaseThread();
  return out;
}

bool EglContext::IsReady() const {
  return !pending_.valid() || pending_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

bool EglContext::MakeCurrent(std::string* error) {
  if (pending_.valid()) handles_ = pending_.get();
  if (handles_.context == nullptr) {
    if (error != nullptr) *error = handles_.error;
    return false;
  }
  if (current_) return true;
  if (eglMakeCurrent(static_cast<EGLDisplay>(handles_.display), EGL_NO_SURFACE, EGL_NO_SURFACE,
                     static_cast<EGLContext>(handles_.context)) != EGL_TRUE) {
    if (error != nullptr) *error = EglError("making the OpenGL ES context current");
    return false;
  }
  current_ = true;
  return true;
}

}  // namespace nuvo
