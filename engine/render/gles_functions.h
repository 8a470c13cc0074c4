#pragma once
// The EGL and OpenGL ES functions the renderer calls, taken from the libraries when the first
// context is made (OnDemandLibrary): a run that never draws (--help, a headless start nothing asks
// pixels of) loads neither libEGL nor libGLESv2, nor the driver libraries behind them.
//
// Each function is a pointer of the same name in namespace nuvo. There it hides the library's own
// declaration, so the renderer's calls read as usual, while a call from outside the namespace finds
// no definition when linking (nothing links the libraries). The pointers are set once, by the first
// Load, which the contexts run before anything draws. Before that a call does nothing and answers
// zero, as the libraries themselves do on a thread with no current context (a text mesh may be laid
// out, and its glyph atlas made, before anything draws).

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <string>

#define HOLDFASTS_EGL_FUNCTIONS(X) \
  X(eglBindAPI)                    \
  X(eglCreateContext)              \
  X(eglDestroyContext)             \
  X(eglGetError)                   \
  X(eglGetProcAddress)             \
  X(eglInitialize)                 \
  X(eglMakeCurrent)                \
  X(eglReleaseThread)

#define HOLDFASTS_GLES_FUNCTIONS(X) \
  X(glActiveTexture)                \
  X(glAttachShader)                 \
  X(glBindAttribLocation)           \
  X(glBindBuffer)                   \
  X(glBindFramebuffer)              \
  X(glBindRenderbuffer)             \
  X(glBindTexture)                  \
  X(glBindVertexArray)              \
  X(glBlendFuncSeparate)            \
  X(glBlitFramebuffer)              \
  X(glBufferData)                   \
  X(glCheckFramebufferStatus)       \
  X(glClear)                        \
  X(glClearColor)                   \
  X(glCompileShader)                \
  X(glCreateProgram)                \
  X(glCreateShader)                 \
  X(glDeleteBuffers)                \
  X(glDeleteFramebuffers)           \
  X(glDeleteProgram)                \
  X(glDeleteRenderbuffers)          \
  X(glDeleteShader)                 \
  X(glDeleteTextures)               \
  X(glDeleteVertexArrays)           \
  X(glDisable)                      \
  X(glDrawElements)                 \
  X(glEnable)                       \
  X(glEnableVertexAttribArray)      \
  X(glFinish)                       \
  X(glFramebufferRenderbuffer)      \
  X(glFramebufferTexture2D)         \
  X(glGenBuffers)                   \
  X(glGenFramebuffers)              \
  X(glGenRenderbuffers)             \
  X(glGenTextures)                  \
  X(glGenVertexArrays)              \
  X(glGenerateMipmap)               \
  X(glGetActiveUniform)             \
  X(glGetProgramInfoLog)            \
  X(glGetProgramiv)                 \
  X(glGetShaderInfoLog)             \
  X(glGetShaderiv)                  \
  X(glGetUniformLocation)           \
  X(glLinkProgram)                  \
  X(glPixelStorei)                  \
  X(glReadPixels)                   \
  X(glRenderbufferStorage)          \
  X(glShaderSource)                 \
  X(glTexImage2D)                   \
  X(glTexParameteri)                \
  X(glTexSubImage2D)                \
  X(glUniform1f)                    \
  X(glUniform1i)                    \
  X(glUniform4f)                    \
  X(glUniformMatrix4fv)             \
  X(glUseProgram)                   \
  X(glVertexAttribPointer)          \
  X(glViewport)

namespace nuvo {

namespace gles_detail {

// A function of the same type as `Function` that does nothing and answers zero.
template <typename Function>
struct NoContext;
template <typename Result, typename... Arguments>
struct NoContext<Result (*)(Arguments...)> {
  static Result Call(Arguments...) { return Result(); }
};

}  // namespace gles_detail

#define HOLDFASTS_GL_POINTER(name) inline decltype(&::name) name = &gles_detail::NoContext<decltype(&::name)>::Call;
HOLDFASTS_EGL_FUNCTIONS(HOLDFASTS_GL_POINTER)
HOLDFASTS_GLES_FUNCTIONS(HOLDFASTS_GL_POINTER)
#undef HOLDFASTS_GL_POINTER

struct GlesFunctions {
  // Opens libEGL and libGLESv2 and binds every function on the first call; later calls give the
  // first call's result. False, with what failed and what to do in `error`, when a library or a
  // function is missing.
  static bool Load(std::string* error = nullptr);
};

}  // namespace nuvo
