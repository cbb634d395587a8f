#pragma once
// The subtitle display: spoken lines of the cutscenes (a timeline's subtitle track calls Say) and
// captions of key sounds (her steps close by, a door, a scream) at the bottom of the screen on a
// dark backing. Lines win over captions; a caption goes after a few seconds.
//
// Preferences: "Subtitles" (int, 1 on, 0 off; default 1) and "SubtitleScale" (float, text size,
// default 1, kept within 0.5 to 2), read whenever a line or caption is shown.
#include <string>

#include "platform/core/component.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace wh {

class Subtitles : public Component {
 public:
  Ref<Text> label;
  Ref<RectTransform> backing;   // shown while there is something to read
  int fontSize = 26;            // at scale 1, canvas units
  float maxWidth = 1000;        // of the backing, canvas units
  float captionSeconds = 2.5f;  // real time

  // The display of the current scene, or null.
  static Subtitles* current();
  // A caption through the current scene's display; nothing when there is none.
  static void ShowCaption(const std::string& text);
  static bool Enabled();
  static float Scale();

  void Awake() override;
  void OnDestroy() override;
  void Update() override;

  void Say(std::string line);      // "" clears the line
  void Caption(std::string text);  // ignored while a line is shown
  void Refresh();                  // the preferences again

  const std::string& shown() const { return shown_; }  // what is on screen ("" none)

 private:
  void Apply();
  std::string line_, caption_, shown_;
  double captionUntil_ = 0;
  static inline Ref<Subtitles> current_;
};

}  // namespace wh
