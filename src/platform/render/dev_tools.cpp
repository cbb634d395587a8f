/*
 * Turns key and mouse events into a free camera and a frame-rate line, both handed to the
 * renderer. Handle switches the modes and collects look angles; Update, run each frame, moves the
 * camera and republishes its pose and the text. The two share the pose and the frame counters.
 */
#include "platform/render/dev_tools.h"

#include <fmt/format.h>

#include "platform/render/camera.h"

namespace wh {

bool DevTools::Handle(const SDL_Event& e, Renderer& r) {
  // Key repeats are ignored, or holding F3 or F4 would flip the mode over and over.
  if (e.type == SDL_KEYDOWN && !e.key.repeat) {
    if (e.key.keysym.sym == SDLK_F3) {
      showFps_ = !showFps_;
      fpsTimer_ = 0;
      fpsFrames_ = 0;
      if (!showFps_) r.overlayText.clear();
      return true;
    }
    if (e.key.keysym.sym == SDLK_F4) {
      flying_ = !flying_;
      if (flying_) {
        // Start where the game's camera is.
        Camera* cam = Camera::main();
        pos_ = cam ? cam->transform().position() : Vec3{0, 1.6f, 0};
        Vec3 euler = cam ? cam->transform().eulerAngles() : Vec3{};
        // Brings pitch into -180..180 to suit the clamp below: 350 becomes -10, where it would
        // otherwise jump to 89 at the first mouse movement.
        pitch_ = euler.x > 180 ? euler.x - 360 : euler.x;
        yaw_ = euler.y;
        r.viewOverride = Renderer::Pose{pos_, Euler(pitch_, yaw_, 0)};
      } else {
        r.viewOverride.reset();
      }
      return true;
    }
  }
  if (!flying_) return false;
  if (e.type == SDL_MOUSEMOTION) {
    yaw_ += static_cast<float>(e.motion.xrel) * 0.15f;
    // Stopping short of 90 degrees keeps the view from tipping over the vertical.
    pitch_ = Clamp(pitch_ + static_cast<float>(e.motion.yrel) * 0.15f, -89, 89);
    return true;
  }
  if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
    switch (e.key.keysym.scancode) {
      case SDL_SCANCODE_W:
      case SDL_SCANCODE_A:
      case SDL_SCANCODE_S:
      case SDL_SCANCODE_D:
      case SDL_SCANCODE_Q:
      case SDL_SCANCODE_E:
      case SDL_SCANCODE_LSHIFT:
        return true;  // flying, not walking
      default:
        return false;
    }
  }
  return false;
}

void DevTools::Update(float dt, Renderer& r) {
  if (flying_) {
    // Reads the held keys directly, so flying works although Handle takes their events.
    const Uint8* k = SDL_GetKeyboardState(nullptr);
    Quat rot = Euler(pitch_, yaw_, 0);
    Vec3 move{};
    if (k[SDL_SCANCODE_W]) move += rot * Vec3::forward();
    if (k[SDL_SCANCODE_S]) move -= rot * Vec3::forward();
    if (k[SDL_SCANCODE_D]) move += rot * Vec3::right();
    if (k[SDL_SCANCODE_A]) move -= rot * Vec3::right();
    if (k[SDL_SCANCODE_E]) move += Vec3::up();
    if (k[SDL_SCANCODE_Q]) move -= Vec3::up();
    float speed = k[SDL_SCANCODE_LSHIFT] ? 8.f : 2.5f;
    // Normalizing makes diagonals no faster than straight flight; opposite keys cancel to zero,
    // which has no direction and is skipped.
    if (move.sqrMagnitude() > 0) pos_ += move.normalized() * (speed * dt);
    r.viewOverride = Renderer::Pose{pos_, rot};
  }
  if (showFps_) {
    fpsTimer_ += dt;
    ++fpsFrames_;
    worst_ = std::max(worst_, dt);
    // Refreshes twice a second so the text stays readable, but at once when it is empty: 30 frames
    // in 0.5 s show as 60 fps.
    if (fpsTimer_ >= 0.5f || r.overlayText.empty()) {
      float fps = fpsTimer_ > 0 ? static_cast<float>(fpsFrames_) / fpsTimer_ : 0;
      r.overlayText =
          fmt::format("{:.0f} fps  {:.1f} ms worst  {} draws  3D {:.0f}%{}{}", fps, worst_ * 1000,
                      r.stats().drawCalls, r.resolution.scale() * 100,
                      r.resolution.pinned() ? " (pinned)" : "", flying_ ? "  [free camera]" : "");
      fpsTimer_ = 0;
      fpsFrames_ = 0;
      worst_ = 0;
    }
  }
}

}  // namespace wh
