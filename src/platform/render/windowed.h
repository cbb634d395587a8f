#pragma once
// The windowed main loop the game's executable runs: real frame times, rendering, frame pacing,
// developer aids (F3 frames per second, F4 free camera) and an optional screenshot at the end.
#include <string>

namespace wh {

class Engine;

struct WindowOptions {
  int width = 1280, height = 720;
  bool fullscreen = false;
  std::string screenshot;  // PNG of the last frame
  int frames = -1;         // stop after this many frames; -1 runs until closed or quit
  bool hidden = false;     // no visible window (benchmarks)
  // The 3D scene's share of the window's resolution, pinned (0.25..1); 0 adapts it to hold the
  // frame rate.
  double renderScale = 0;
  // Frames run headless when no window opens and `frames` is -1 (so the run still ends).
  int fallbackFrames = 60 * 30;
};

// Runs until the window closes, the engine quits or `frames` have run; returns the exit code.
// Without a window it says so once and runs the frames headless (the screenshot is still drawn
// offscreen when asked for and EGL is there).
int RunWindowed(Engine& engine, const WindowOptions& options);

// Draws the current scene once offscreen (EGL, no window) at width x height and writes it as a
// PNG: the screenshot of a headless run. False with one error line when it cannot.
bool WriteOffscreenScreenshot(Engine& engine, const std::string& path, int width, int height);

// True when a window can be tried: an X11 or Wayland display, or an SDL video driver chosen
// explicitly (other than "dummy").
bool DisplayAvailable();

}  // namespace wh
