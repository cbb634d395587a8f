/*
 * Follows the parent block frame by frame and, when it has jumped, lets the face travel from its
 * old place to its rest position. Each Animate compares the block with the positions stored at the
 * end of the previous one, so that store must come last.
 */
#include "world/tile_slide.h"

#include "platform/animation/tween_animation.h"
#include "platform/audio/audio.h"
#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(TileSlide) {
  t.Field("duration", &TileSlide::duration).Field("slideSound", &TileSlide::slideSound);
}

void TileSlide::OnEnable() {
  engine().service<AnimationSystem>().Add(this, this);
  primed_ = false;
}

void TileSlide::OnDisable() {
  if (auto* s = engine().findService<AnimationSystem>()) s->Remove(this);
}

void TileSlide::Animate(float dt, float) {
  Transform* block = transform().parent();
  if (!block) return;
  if (!primed_) {
    // Where the board stands after its first frame (its shuffle) is where the faces rest.
    primed_ = true;
    rest_ = transform().localPosition();
    t_ = duration;
  } else if ((block->position() - lastBlock_).sqrMagnitude() > 1e-10f) {
    // The face's old world position is expressed in the moved block's space, since the slide runs
    // on the local position.
    from_ = block->InverseTransformPoint(lastFace_);
    t_ = 0;
    Audio::PlayClipAtPoint(slideSound, block->position());
  }
  if (t_ < duration) {
    t_ += dt;
    float s = ApplyEase(TweenEase::OutQuad, duration > 0 ? Clamp01(t_ / duration) : 1);
    transform().SetLocalPosition(Lerp(from_, rest_, s));
  }
  lastBlock_ = block->position();
  lastFace_ = transform().position();
}

}  // namespace wh
