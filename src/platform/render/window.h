#pragma once
// The game's window: SDL2 with an OpenGL 3.3 core context (libepoxy loads the functions).
// Resizable; F11 or Alt+Enter toggles fullscreen.
#include <SDL2/SDL.h>

#include <functional>
#include <memory>
#include <string>

namespace wh {

struct WindowConfig {
  std::string title = "Wakehouse";
  int width = 1280, height = 720;
  bool fullscreen = false;
  bool hidden = false;
};

class Window {
 public:
  // Null with the reason in `error` when there is no display or no OpenGL 3.3.
  static std::unique_ptr<Window> Create(const WindowConfig& config, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Polls every pending event: handles resizes and the fullscreen keys, hands each event to
  // `forward`. False once the window was asked to close.
  bool PumpEvents(const std::function<void(const SDL_Event&)>& forward);
  void Swap();

  // Drawable size in pixels.
  int width() const { return width_; }
  int height() const { return height_; }
  // Size in window coordinates, as mouse events report positions.
  void WindowSize(int* w, int* h) const;

  void SetFullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }
  // Applies the cursor's lock and visibility, and the screen's sleep setting, when they change.
  void ApplyCursorAndSleep(bool locked, bool visible, bool keepAwake);
  SDL_Window* handle() const { return window_; }

 private:
  Window() = default;
  void RefreshSize();
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  int width_ = 0, height_ = 0;
  bool fullscreen_ = false;
  int lockedApplied_ = -1, visibleApplied_ = -1, awakeApplied_ = -1;
};

}  // namespace wh
