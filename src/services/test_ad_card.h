#pragma once
// The full-screen test ad: a dark card with the format's name, a countdown and a close button.
// It counts in real time, since the game's time is held at 0 while it is up.
#include "platform/core/component.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "services/ad_mediation.h"

namespace wh {

class TestAdCard : public Component {
 public:
  float countdown = 5;                // real seconds
  bool closeDuringCountdown = false;  // rewarded videos may be skipped, losing the reward
  float autoClose = 0;                // > 0: closes itself after this many real seconds
  Ref<Text> countdownText;
  Ref<Button> closeButton;

  void Update() override;
  void Close();  // the close button
  float elapsed() const { return elapsed_; }
  bool countdownDone() const { return done_; }

  // Builds the card as a root object kept across scene loads.
  static GameObject* Build(Engine& e, AdFormat format, const AdSettings& s);

 private:
  void Refresh();
  float elapsed_ = 0;
  bool done_ = false;
};

}  // namespace wh
