#pragma once
// A hiding place (bed or chest): the player gets in, sees from a fixed spot with a limited view
// and the torch off, and is neither seen nor heard; the enemy pulls out a player it saw get in.
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace wh {

class Animation;
class PlayerController;

class HidePlace : public Component {
 public:
  enum class HidePlaceType { bed = 0, chest = 1 };

  HidePlaceType hidePlaceType = HidePlaceType::bed;
  Ref<GameObject> enterPlace;     // where the body goes when hiding; its heading centres the view
  Ref<GameObject> outPlace;       // where the body goes when leaving
  Ref<GameObject> enemyPosition;  // where the enemy stands to check, and faces
  int enemyAnimationState = 0;    // the enemy's kill clip ("HitID") in a bed
  std::string cameraAnimationName;
  Vec2 clampCameraX;  // allowed yaw, relative to enterPlace's heading
  Vec2 clampCameraY;  // allowed pitch, in the player's accumulated terms
  AudioClipPtr hideSound;
  AudioClipPtr unhideSound;
  Ref<Animation> hidePlaceAnimation;
  std::string hidePlaceHideAnimationName;
  std::string hidePlaceUnhideAnimationName;
  Ref<PlayerController> player;  // of the object tagged "Player"
  float previousRayDistance = 0;
  bool isTutorial = false;

  void Awake() override;
  // The player gets in (bound to the interaction event).
  void Interact();
  void ExitHidePlace();
};

}  // namespace wh
