#pragma once
// The share of the window's resolution the 3D scene is drawn at. Software rendering pays per
// pixel, so when frames miss their budget the scene is drawn smaller and stretched to the window
// (the user interface stays sharp at full size); when there is room again it climbs back. A
// pinned scale never moves.
#include <array>
#include <cstddef>
#include <vector>

namespace wh {

class ResolutionScale {
 public:
  // The steps the automatic scale moves between, sharpest first. The last is for two busy cores:
  // the house's dark, fogged rooms stay legible at 0.4, and the interface is drawn apart.
  static constexpr std::array<double, 6> kLevels{1.0, 0.85, 0.7, 0.6, 0.5, 0.4};

  // Seconds of work one frame may take (drawing included, waiting for the next frame not).
  double budget = 1.0 / 60;

  // Feeds the work time of the frame just drawn at `scale()`.
  void Update(double frameSeconds);
  double scale() const { return pinned_ > 0 ? pinned_ : kLevels[level_]; }

  // A fixed scale (clamped to 0.25..1); 0 or less returns to the automatic one.
  void Pin(double scale);
  bool pinned() const { return pinned_ > 0; }

 private:
  void Go(int level);
  size_t level_ = 0;
  double pinned_ = 0;
  std::vector<double> recent_;  // frame times since the last change
  // Frames to wait before trying a sharper level; doubles each time a climb has to be undone.
  int climbWait_ = 90;
  int sinceClimb_ = -1;  // frames since the last climb, -1 when the last change was a drop
};

}  // namespace wh
