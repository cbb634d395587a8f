#pragma once
// Watches one cutscene's timeline. When the cutscene's object is shown: the start is logged, the
// background sounds fall silent and the torch goes dark (the intro also swaps the house's doors
// for its own). When the timeline reaches its end its consequences run and the object is hidden;
// hiding it logs the end and brings sound and torch back.
//
// After a second a cutscene can be skipped (the "Skip" button: Space or Return, or a tap that
// lands on no control): the timeline jumps to its end, so its consequences run once, as if it
// had played out. The pause key pauses it as it pauses play, and the pause holds it (it runs on
// scaled time). While it plays she is held (she neither sees, hears, moves nor kills) and its
// subtitle lines, which say what is heard, stand for the captions of its sounds.
#include <vector>

#include "gameplay/story_refs.h"
#include "platform/animation/timeline_player.h"
#include "platform/core/component.h"

namespace wh {

class Enemy;
class Subtitles;

class CutsceneCallback : public Component {
 public:
  Ref<TimelinePlayer> director;
  int cutsceneNumber = 0;  // 0 intro, 1 police, 2 wife, 3 kid, 4 final
  std::vector<Ref<GameObject>> mainCutsceneContainer;
  Ref<GameObject> previousDoor;
  std::vector<Ref<GameObject>> mainDoor;
  // Shown while the cutscene can be skipped ("Space: skip"); optional.
  Ref<GameObject> skipHint;

  static constexpr float kSkipAfter = 1.f;  // seconds of the cutscene before a skip is taken

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnCutsceneStopped(TimelinePlayer& stopped);

 private:
  bool SkipPressed() const;
  void ShowSkipHint(bool on);
  int listener_ = 0;
  Ref<TimelinePlayer> subscribed_;
  Ref<Enemy> held_;
  Ref<Subtitles> captionsHeld_;
  bool running_ = false;
  StoryRefs refs_{this};
};

}  // namespace wh
