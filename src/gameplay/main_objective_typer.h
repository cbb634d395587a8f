#pragma once
// Types the main objective letter by letter on the start panel, then shows its OK button. It
// waits in real time, so it types while the game is paused too.
#include <string>

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/ui/text.h"

namespace wh {

class MainObjectiveTyper : public Component {
 public:
  Ref<Text> objectiveText;
  std::string objectiveTextDialogue;
  Ref<AudioSource> ac;  // the typing sound
  Ref<GameObject> btnOk;

  void Start() override;
  TimedSequence Typer();
};

// Appends the characters of UTF-8 text to a label one at a time, `step` real seconds apart (a
// character is a whole code point, so a letter is never shown half written).
TimedSequence TypeInto(Ref<Text> label, std::string text, float step);

}  // namespace wh
