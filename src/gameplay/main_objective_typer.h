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

// Bytes of the UTF-8 character that starts at `i`: the typewriters add whole characters, so a
// letter is never shown half written.
size_t Utf8CharLength(const std::string& text, size_t i);

}  // namespace wh
