#pragma once
// The wife's zone: the player walking in starts her cutscene, unless it has already ended in this
// playthrough ("WifeCutsceneTrigger" is then "false"); the zone then hides itself.
#include "platform/core/component.h"

namespace wh {

class TriggerEnter : public Component {
 public:
  void OnTriggerEnter(Collider& other) override;
};

}  // namespace wh
