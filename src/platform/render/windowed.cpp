#include "platform/render/windowed.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/bridge/application.h"
#include "platform/bridge/screen.h"
#include "platform/core/engine.h"
#include "platform/input/devices.h"
#include "platform/render/dev_tools.h"
#include "platform/render/gl_context.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/ui/ui_system.h"

namespace wh {

namespace {

double Now() {
  return static_cast<double>(SDL_GetPerformanceCounter()) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

// Sleeps until 0.2 ms before the deadline (nanosleep wakes within tens of microseconds, SDL_Delay
// only to the millisecond), then waits out the rest precisely: the frame cap costs no core.
void WaitUntil(double deadline) {
  constexpr double kSpin = 0.0002;
  for (double left = deadline - Now(); left > kSpin; left = deadline - Now())
    std::this_thread::sleep_for(std::chrono::duration<double>(left - kSpin));
  while (Now() < deadline) {
  }
}

void SetScreen(int w, int h) {
  Screen::SetSize(w, h);
  UISystem::SetScreenSize(w, h);
}

// Without a window: fixed frames as a headless run, and the screenshot drawn offscreen.
int RunWithoutWindow(Engine& engine, const WindowOptions& o) {
  SetScreen(o.width, o.height);
  int frames = o.frames < 0 ? o.fallbackFrames : o.frames;
  for (int f = 0; (frames < 0 || f < frames) && !engine.quitRequested(); ++f) engine.Frame();
  int code = engine.exitCode();
  if (!o.screenshot.empty() && !WriteOffscreenScreenshot(engine, o.screenshot, o.width, o.height))
    code = code ? code : 1;
  return code;
}

}  // namespace

bool WriteOffscreenScreenshot(Engine& engine, const std::string& path, int width, int height) {
  std::string err;
  std::unique_ptr<HeadlessGl> gl;
  if (!HeadlessGl::AnyCurrent()) gl = HeadlessGl::Create(&err);
  if (!gl && !HeadlessGl::AnyCurrent()) {
    Log::Errorf("render: no offscreen OpenGL ({}); no screenshot written", err);
    return false;
  }
  auto& r = engine.service<Renderer>();
  bool ok = r.Render(width, height) && r.SaveScreenshot(path);
  r.ReleaseGpu();
  return ok;
}

bool DisplayAvailable() {
  auto set = [](const char* v) {
    const char* s = std::getenv(v);
    return s && *s;
  };
  if (set("SDL_VIDEODRIVER")) return std::strcmp(std::getenv("SDL_VIDEODRIVER"), "dummy") != 0;
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

int RunWindowed(Engine& engine, const WindowOptions& o) {
  std::string err;
  std::unique_ptr<Window> win;
  if (DisplayAvailable()) {
    WindowConfig cfg;
    cfg.width = o.width;
    cfg.height = o.height;
    cfg.fullscreen = o.fullscreen;
    cfg.hidden = o.hidden;
    win = Window::Create(cfg, &err);
  } else {
    err = "no display (DISPLAY and WAYLAND_DISPLAY are unset)";
  }
  if (!win) {
    Log::Errorf("window: {}; running headless", err);
    return RunWithoutWindow(engine, o);
  }

  Renderer& renderer = engine.service<Renderer>();
  renderer.presentToWindow = true;
  if (o.renderScale > 0) renderer.resolution.Pin(o.renderScale);
  InputDevices& devices = engine.service<InputDevices>();
  DevTools dev;
  const bool engineRenders = !engine.options().headless;
  Log::Infof("window: {}x{}{}", win->width(), win->height(), o.fullscreen ? " fullscreen" : "");

  double last = Now();
  bool fullscreen = Screen::fullScreen = win->fullscreen();
  for (int f = 0; o.frames < 0 || f < o.frames; ++f) {
    double start = Now();
    bool open = win->PumpEvents([&](const SDL_Event& e) {
      if (!dev.Handle(e, renderer)) devices.HandleSdlEvent(e);
    });
    if (!open) break;
    // The keys switched it, or the game asked for the other.
    if (win->fullscreen() == fullscreen && Screen::fullScreen != fullscreen)
      win->SetFullscreen(Screen::fullScreen);
    Screen::fullScreen = fullscreen = win->fullscreen();
    int ww = 0, wh = 0;
    win->WindowSize(&ww, &wh);
    SetScreen(win->width(), win->height());
    devices.SetWindowSize(ww, wh);
    win->ApplyCursorAndSleep(Cursor::lockState != CursorLockMode::None || dev.flying(),
                             Cursor::visible && !dev.flying(), Screen::keepAwake());

    // Real time, but a stall (a debugger, a dragged window) does not become one huge step.
    float dt = static_cast<float>(std::min(start - last, 0.25));
    last = start;
    dev.Update(dt, renderer);
    engine.Frame(dt);
    if (!engineRenders) renderer.OnRender();
    if (engine.quitRequested()) break;
    win->Swap();
    // The work of this frame, without the wait below, decides how sharp the next one is drawn;
    // a frame whose 3D scene a panel hid says nothing of what the scene costs, and would let the
    // scale climb to a level the room then cannot hold when the panel closes.
    renderer.resolution.budget =
        1.0 / (Application::targetFrameRate > 0 ? Application::targetFrameRate : 60);
    if (!renderer.stats().sceneCovered) renderer.resolution.Update(Now() - start);
    if (Application::targetFrameRate > 0) WaitUntil(start + 1.0 / Application::targetFrameRate);
  }

  int code = engine.exitCode();
  if (!o.screenshot.empty() && !renderer.SaveScreenshot(o.screenshot)) code = code ? code : 1;
  renderer.ReleaseGpu();
  return code;
}

}  // namespace wh
