#pragma once
// The subtitles switch of a panel: a click flips the "Subtitles" preference (the cutscenes' lines
// and the captions of key sounds) and the display of the scene follows at once; its label says
// which way it stands, also after the settings panel changed it.
#include "platform/core/component.h"
#include "platform/ui/text.h"

namespace wh {

class SubtitlesToggle : public Component {
 public:
  Ref<Text> stateText;  // "On" or "Off"

  void OnEnable() override;
  void Update() override;
  void Toggle();
};

}  // namespace wh
