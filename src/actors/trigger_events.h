#pragma once
// A zone that fires its event once when the player walks in; whether it has fired is saved, and
// a continued game replays its effects through OnSaveEvent. The escape's zone (isWinTrigger)
// also starts the final cutscene.
#include "platform/core/component.h"
#include "platform/core/event_list.h"

namespace wh {

class TriggerEvents : public Component {
 public:
  EventList interactEvent;
  bool activated = false;
  EventList OnSaveEvent;
  bool isWinTrigger = false;

  void OnTriggerEnter(Collider& other) override;
  // After the save manager has restored `activated`.
  void LoadState();
};

}  // namespace wh
