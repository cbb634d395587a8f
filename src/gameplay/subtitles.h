#pragma once
// The subtitle display: the spoken lines of the cutscenes (a timeline's subtitle track calls Say)
// at the bottom of the screen on a dark backing.
//
// Preferences: "Subtitles" (int, 1 on, 0 off; default 1) and "SubtitleScale" (float, text size,
// default 1, kept within the settings' 0.75 to 2), read whenever a line is shown.
#include <string>

#include "platform/core/component.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace wh {

class Subtitles : public Component {
 public:
  Ref<Text> label;
  Ref<RectTransform> backing;  // shown while there is something to read
  int fontSize = 26;           // at scale 1, canvas units
  float maxWidth = 1000;       // of the backing, canvas units

  // The display of the current scene, or null.
  static Subtitles* current();
  static bool Enabled();
  static float Scale();

  void Awake() override;
  void OnDestroy() override;

  void Say(std::string line);  // "" clears the line
  void Refresh();              // the preferences again

  const std::string& shown() const { return shown_; }  // what is on screen ("" none)

 private:
  void Apply();
  std::string line_, shown_;
  static inline Ref<Subtitles> current_;
};

}  // namespace wh
