/*
 * Opens the SDL window with its OpenGL context and holds both, along with the cached pixel size,
 * for as long as the object lives. Create either returns a finished window or undoes its SDL setup
 * and reports why. After that the main loop drives it each frame: PumpEvents first, which may
 * resize or switch fullscreen, then ApplyCursorAndSleep, the drawing, and Swap.
 */
#include "platform/render/window.h"

#include <epoxy/gl.h>

#include <fmt/format.h>

namespace wh {

std::unique_ptr<Window> Window::Create(const WindowConfig& config, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<Window> {
    if (error) *error = why;
    return nullptr;
  };
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return fail(fmt::format("no video: {}", SDL_GetError()));
  // SDL reads these attributes when the window and context are created, so they must be set before
  // SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the renderer draws into its own buffers
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config.hidden) flags |= SDL_WINDOW_HIDDEN;
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  std::unique_ptr<Window> w(new Window());
  w->window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, config.width, config.height, flags);
  if (!w->window_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return fail(fmt::format("cannot open a window: {}", SDL_GetError()));
  }
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) {
    std::string why = fmt::format("no OpenGL 3.3 core context: {}", SDL_GetError());
    SDL_DestroyWindow(w->window_);
    // Nulled because `w` is still destroyed on return: its destructor would otherwise destroy the
    // window and quit the video subsystem a second time.
    w->window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return fail(why);
  }
  SDL_GL_MakeCurrent(w->window_, w->context_);
  SDL_GL_SetSwapInterval(0);  // the main loop paces frames itself
  w->fullscreen_ = config.fullscreen;
  w->RefreshSize();
  return w;
}

Window::~Window() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  if (window_) {
    SDL_EnableScreenSaver();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

void Window::RefreshSize() {
  SDL_GL_GetDrawableSize(window_, &width_, &height_);
  if (width_ <= 0 || height_ <= 0) SDL_GetWindowSize(window_, &width_, &height_);
}

void Window::WindowSize(int* w, int* h) const {
  SDL_GetWindowSize(window_, w, h);
}

bool Window::PumpEvents(const std::function<void(const SDL_Event&)>& forward) {
  bool open = true;
  SDL_Event e;
  // A close request only clears the flag: the queue is still drained and later events still reach
  // `forward`.
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) open = false;
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
    if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                      e.window.event == SDL_WINDOWEVENT_RESIZED))
      RefreshSize();
    // Key repeats are skipped, or holding F11 would flip the mode back and forth.
    if (e.type == SDL_KEYDOWN && !e.key.repeat) {
      bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
      if (e.key.keysym.sym == SDLK_F11 ||
          (alt && (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)))
        SetFullscreen(!fullscreen_);
    }
    if (forward) forward(e);
  }
  return open;
}

void Window::Swap() {
  SDL_GL_SwapWindow(window_);
}

// fullscreen_ follows only a switch SDL accepted (it returns 0). RunWindowed copies it back to
// Screen::fullScreen, so a refused request is dropped instead of retried each frame.
void Window::SetFullscreen(bool on) {
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
    fullscreen_ = on;
  RefreshSize();
}

// The applied values start at -1, so the first call sets all three; after that they hold 0 or 1,
// and SDL is called only on a change.
void Window::ApplyCursorAndSleep(bool locked, bool visible, bool keepAwake) {
  if (lockedApplied_ < 0 || locked != (lockedApplied_ == 1)) {
    SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
    lockedApplied_ = locked;
  }
  if (visibleApplied_ < 0 || visible != (visibleApplied_ == 1)) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    visibleApplied_ = visible;
  }
  if (awakeApplied_ < 0 || keepAwake != (awakeApplied_ == 1)) {
    if (keepAwake)
      SDL_DisableScreenSaver();
    else
      SDL_EnableScreenSaver();
    awakeApplied_ = keepAwake;
  }
}

}  // namespace wh
