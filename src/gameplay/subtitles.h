#pragma once
// The subtitle display: the spoken lines of the cutscenes (a timeline's subtitle track calls Say)
// and captions of key sounds (her steps close by, doors, a scream...), at the bottom of the screen
// on a dark backing. A caption stays three seconds; the two newest show above the spoken line.
//
// Preferences: "Subtitles" (int, 1 on, 0 off; default 1) switches lines and captions together;
// "SubtitleScale" (float, text size, default 1, kept within the settings' 0.75 to 2). Both are
// read whenever the display changes.
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace wh {

struct PlayRecord;

class Subtitles : public Component {
 public:
  // Caption of a key sound, by clip name (a trailing '*' matches any ending).
  struct Caption {
    std::string clip;
    std::string text;
  };

  Ref<Text> label;
  Ref<RectTransform> backing;  // shown while there is something to read
  int fontSize = 26;           // at scale 1, canvas units
  float maxWidth = 1000;       // of the backing, canvas units
  std::vector<Caption> captionTable = DefaultCaptions();

  static std::vector<Caption> DefaultCaptions();
  // The display of the current scene, or null.
  static Subtitles* current();
  // A display of its own under `parent`, for a scene that has none.
  static Subtitles* Build(GameObject* parent);
  static bool Enabled();
  static float Scale();

  void Awake() override;
  void OnDestroy() override;
  void Update() override;  // captions of the sounds started since the last frame

  void Say(std::string line);  // "" clears the line
  void Refresh();              // the preferences again
  // While a cutscene plays its lines say what is heard ("[A scream from the hallway]"): the
  // sounds are not captioned besides. Holds nest.
  void HoldCaptions(bool on);

  const std::string& shown() const { return shown_; }  // what is on screen ("" none)
  const std::vector<std::string>& captions() const { return captions_; }

 private:
  void UpdateCaptions();
  void Apply();
  std::string line_, shown_;
  void ClearCaptions();  // keeps their storage
  std::vector<std::string> captions_;
  std::string newest_;                      // the newest caption before this frame's look
  std::vector<std::string> spareCaptions_;  // storage of captions gone, for the next ones
  std::vector<double> captionTimes_;
  std::vector<PlayingSound> playing_;  // what plays, looked at when a clip with a caption starts
  long heardFrame_ = -1;
  int captionHolds_ = 0;
  std::vector<const PlayRecord*> seen_;
  static inline Ref<Subtitles> current_;
};

}  // namespace wh
