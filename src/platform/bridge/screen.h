#pragma once
// Screen size and orientation, the screen's sleep behaviour, and the pointer's lock and visibility.
// The window writes the size each frame and applies the sleep and cursor settings.

namespace wh {

enum class ScreenOrientation { Portrait, LandscapeLeft };

struct SleepTimeout {
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;
};

class Screen {
 public:
  static int width() { return width_; }
  static int height() { return height_; }
  // Portrait when the screen is taller than wide.
  static ScreenOrientation orientation() { return OrientationOf(width_, height_); }
  static ScreenOrientation OrientationOf(int w, int h) {
    return h > w ? ScreenOrientation::Portrait : ScreenOrientation::LandscapeLeft;
  }
  static void SetSize(int w, int h);

  // SleepTimeout::NeverSleep keeps the screen saver off while the game runs; SystemSetting (or
  // any other value) leaves it to the desktop.
  static inline int sleepTimeout = SleepTimeout::SystemSetting;

  // Whether the window fills the screen: the window follows a change, and writes back its own
  // (F11, Alt+Enter).
  static inline bool fullScreen = false;
  static bool keepAwake() { return sleepTimeout == SleepTimeout::NeverSleep; }

 private:
  static inline int width_ = 1280, height_ = 720;
};

enum class CursorLockMode { None, Locked, Confined };

class Cursor {
 public:
  static inline CursorLockMode lockState = CursorLockMode::None;
  static inline bool visible = true;
};

}  // namespace wh
