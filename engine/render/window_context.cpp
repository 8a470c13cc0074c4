/*
 * Opens one SDL window with an OpenGL ES 3.0 context, copies the finished screen framebuffer into
 * it and turns the window's events into pointer, key and application calls. A constructor step
 * that fails leaves its reason in error_ and returns early; MakeCurrent later hands that text to
 * its caller. Present and PollEvents use sdl_ and window_ directly, so they need a constructor
 * that ran to its end.
 */
#include "engine/render/window_context.h"

#include <string>

#include "engine/core/application.h"
#include "engine/render/gles_functions.h"
#include "engine/render/key_input.h"
#include "engine/render/pointer_input.h"
#include "engine/render/screen.h"
#include "engine/render/sdl_functions.h"

namespace nuvo {

// The order of the steps matters: SDL reads the hints when the video driver starts and the GL
// attributes when it creates the window, so each is set before the call that uses it.
WindowContext::WindowContext(const std::string& title, int width, int height, bool vsync) {
  // The first window loads SDL2.
  std::string why;
  sdl_ = SdlFunctions::Load(&why);
  if (sdl_ == nullptr) {
    error_ = "cannot open a window: " + why;
    return;
  }
  // GL ES through EGL, the same driver path as the headless context.
  sdl_->SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  // With touch-made mouse events on, one finger would arrive twice in PollEvents: as a finger
  // event and as a mouse button.
  sdl_->SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  if (sdl_->SDL_Init(SDL_INIT_VIDEO) != 0) {
    error_ = std::string("cannot open a window: ") + sdl_->SDL_GetError() +
             " (is there a display? run without --window for a headless start)";
    return;
  }
  // Without a display SDL falls back to drivers that show nothing: that is no window.
  const std::string driver = sdl_->SDL_GetCurrentVideoDriver() != nullptr ? sdl_->SDL_GetCurrentVideoDriver() : "";
  if (driver == "offscreen" || driver == "dummy" || driver == "evdev") {
    error_ = "cannot open a window: there is no display (set DISPLAY or WAYLAND_DISPLAY, or run without --window "
             "for a headless start)";
    return;
  }
  sdl_->SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  sdl_->SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  sdl_->SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  sdl_->SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // ALLOW_HIGHDPI lets the drawable have more pixels than the window's own size, which is why
  // Present asks for the drawable size and PollEvents scales the mouse position.
  window_ = sdl_->SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    error_ = std::string("cannot open a window: ") + sdl_->SDL_GetError();
    return;
  }
  if (!GlesFunctions::Load(&why)) {
    error_ = "cannot draw in a window: " + why;
    return;
  }
  context_ = sdl_->SDL_GL_CreateContext(window_);
  if (context_ == nullptr) {
    error_ = std::string("cannot make an OpenGL ES 3.0 context for the window: ") + sdl_->SDL_GetError();
    return;
  }
  // Acts on the current context, which SDL_GL_CreateContext has just made this one. The result
  // isn't checked: a driver that refuses the interval still leaves a usable window.
  sdl_->SDL_GL_SetSwapInterval(vsync ? 1 : 0);
}

// Undoes the steps in reverse: the context before the window it was made for, the video subsystem
// last. A null sdl_ means that loading failed and there is nothing to undo.
WindowContext::~WindowContext() {
  if (sdl_ == nullptr) return;
  if (context_ != nullptr) sdl_->SDL_GL_DeleteContext(context_);
  if (window_ != nullptr) sdl_->SDL_DestroyWindow(window_);
  sdl_->SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// error_ is set whenever context_ is null, so SDL_GetError is asked only when the switch itself
// failed, and a null sdl_ is not reached.
bool WindowContext::MakeCurrent(std::string* error) {
  if (context_ == nullptr || sdl_->SDL_GL_MakeCurrent(window_, context_) != 0) {
    if (error != nullptr) *error = error_.empty() ? std::string(sdl_->SDL_GetError()) : error_;
    return false;
  }
  return true;
}

// Needs this window's context to be current. The blit stretches to the whole drawable on each
// axis: a 1280x720 screen in a 2560x1440 drawable doubles both ways.
void WindowContext::Present(unsigned framebuffer, int width, int height) {
  int drawableW = 0;
  int drawableH = 0;
  sdl_->SDL_GL_GetDrawableSize(window_, &drawableW, &drawableH);
  // The screen framebuffer and the window both keep GL's rows, bottom first (the read-back turns them
  // into the picture's top-first rows): copied as they are, the window shows the picture upright.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glBlitFramebuffer(0, 0, width, height, 0, 0, drawableW, drawableH, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  // GL_FRAMEBUFFER binds the read and the draw target together, so later drawing goes to the
  // screen framebuffer again and not to the window.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  sdl_->SDL_GL_SwapWindow(window_);
}

void WindowContext::PollEvents() {
  int windowW = 1;
  int windowH = 1;
  sdl_->SDL_GetWindowSize(window_, &windowW, &windowH);
  // Window coordinates to screen pixels.
  const float sx = static_cast<float>(Screen::Width()) / static_cast<float>(std::max(windowW, 1));
  // The max keeps a zero size from dividing by zero. For a 1920x1080 screen in a 960x540 window
  // both factors are 2: a click at (100, 50) becomes (200, 100).
  const float sy = static_cast<float>(Screen::Height()) / static_cast<float>(std::max(windowH, 1));
  SDL_Event event;
  while (sdl_->SDL_PollEvent(&event) != 0) {
    // A new action for each event, so nothing carries over from the one before.
    PointerAction action;
    switch (event.type) {
      case SDL_QUIT:
        Application::Quit(0);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          // For this event data1 and data2 are the window's new width and height.
          Screen::SetSize(event.window.data1, event.window.data2);
        } else if (event.window.event == SDL_WINDOWEVENT_MINIMIZED || event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          Application::SetPaused(true);  // the desktop's "went to the background"
        } else if (event.window.event == SDL_WINDOWEVENT_RESTORED || event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
          Application::SetPaused(false);
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        action.kind = event.type == SDL_MOUSEBUTTONDOWN ? PointerAction::Kind::Down : PointerAction::Kind::Up;
        action.x = static_cast<float>(event.button.x) * sx;
        action.y = static_cast<float>(event.button.y) * sy;
        // Left is 0, right 1 and middle 2, unlike SDL's own 1, 3 and 2.
        action.button = event.button.button == SDL_BUTTON_RIGHT ? 1 : event.button.button == SDL_BUTTON_MIDDLE ? 2 : 0;
        PointerInput::Push(action);
        break;
      case SDL_MOUSEMOTION:
        // Only the position is set; the kind stays at PointerAction's default.
        action.x = static_cast<float>(event.motion.x) * sx;
        action.y = static_cast<float>(event.motion.y) * sy;
        PointerInput::Push(action);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // Keys that map to code 0 are dropped, and so are the repeats of a held key: holding it
        // gives one down action.
        if (const int code = KeyInput::FromSdlKey(event.key.keysym.sym); code != 0 && event.key.repeat == 0)
          KeyInput::Push(KeyAction{code, event.type == SDL_KEYDOWN});
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION:
        action.kind = event.type == SDL_FINGERDOWN ? PointerAction::Kind::Down
                      : event.type == SDL_FINGERUP ? PointerAction::Kind::Up
                                                   : PointerAction::Kind::Move;
        // SDL gives finger positions as 0..1 of the window, so they are multiplied by the screen
        // size and not by sx and sy: 0.5 on a screen 1920 wide is 960.
        action.x = event.tfinger.x * static_cast<float>(Screen::Width());
        action.y = event.tfinger.y * static_cast<float>(Screen::Height());
        // SDL's finger id has 64 bits; keeping the low 31 makes it fit an int and never negative.
        action.pointerId = static_cast<int>(event.tfinger.fingerId & 0x7FFFFFFF);
        PointerInput::Push(action);
        break;
      default:
        break;
    }
  }
}

}  // namespace nuvo
