#include "platform/render/resolution_scale.h"

#include <algorithm>

namespace wh {

namespace {

constexpr size_t kDropWindow = 8;  // frames that decide a drop
constexpr int kMinClimbWait = 90, kMaxClimbWait = 60 * 20;
constexpr size_t kClimbWindow = 30;  // the latest frames that decide a climb

double Percentile(std::vector<double> v, double q) {
  auto k = static_cast<size_t>(q * static_cast<double>(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}

}  // namespace

void ResolutionScale::Pin(double scale) {
  pinned_ = scale > 0 ? std::clamp(scale, 0.25, 1.0) : 0;
  recent_.clear();
}

void ResolutionScale::Go(int level) {
  level_ = static_cast<size_t>(std::clamp(level, 0, static_cast<int>(kLevels.size()) - 1));
  recent_.clear();
}

void ResolutionScale::Update(double frameSeconds) {
  if (pinned() || frameSeconds <= 0) return;
  recent_.push_back(frameSeconds);
  if (sinceClimb_ >= 0) ++sinceClimb_;

  // Drop as soon as most recent frames miss the budget; far over it, drop as far as the cost
  // per pixel says is needed (work shrinks roughly with the pixel count).
  if (recent_.size() >= kDropWindow) {
    std::vector<double> last(recent_.end() - kDropWindow, recent_.end());
    double typical = Percentile(last, 0.5);
    if (typical > budget && level_ + 1 < kLevels.size()) {
      double s = kLevels[level_];
      size_t to = level_ + 1;
      while (to + 1 < kLevels.size() &&
             typical * (kLevels[to] / s) * (kLevels[to] / s) > budget * 0.9)
        ++to;
      // A climb that did not hold: wait longer before the next one.
      if (sinceClimb_ >= 0 && sinceClimb_ < climbWait_ * 2)
        climbWait_ = std::min(climbWait_ * 2, kMaxClimbWait);
      sinceClimb_ = -1;
      Go(static_cast<int>(to));
      return;
    }
  }

  // Climb one level when even the slow frames of a long stretch would fit at the sharper size.
  if (level_ > 0 && recent_.size() >= static_cast<size_t>(climbWait_)) {
    std::vector<double> last(recent_.end() - kClimbWindow, recent_.end());
    double slow = Percentile(last, 0.9);
    double grow = kLevels[level_ - 1] / kLevels[level_];
    if (slow * grow * grow < budget * 0.8) {
      sinceClimb_ = 0;
      Go(static_cast<int>(level_) - 1);
      return;
    }
  }
  // A long run that holds its level has proven itself: climbs may be tried sooner again.
  if (recent_.size() >= static_cast<size_t>(kMaxClimbWait)) {
    climbWait_ = std::max(kMinClimbWait, climbWait_ / 2);
    recent_.erase(recent_.begin(), recent_.end() - kClimbWindow);
  }
}

}  // namespace wh
