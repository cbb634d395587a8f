#pragma once
// An item the player can take into the hand. A collectable (adInInventory) is also kept in the
// inventory panel; its preference key (its itemName) goes "UnUsed" -> "true" -> "Used".
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"

namespace wh {

class Item : public Component {
 public:
  int itemID = 0;
  std::string itemName;
  AudioClipPtr pickupSound;
  bool adInInventory = false;
  bool objectiveShown = false;

  void Start() override;
  // Called just before the held item is destroyed as used up.
  void OnUsed();
};

}  // namespace wh
