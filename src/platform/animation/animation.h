#pragma once
// Animation: plays named clips on its object and children, one at a time.
//
//   { "type": "Animation", "clips": ["Fade", { "name": "Blink", "tracks": [...] }],
//     "clip": "Fade", "playAutomatically": false }
// A string entry is the clip file assets/animations/NAME.clip.json.
#include <string>
#include <vector>

#include "platform/animation/animation_system.h"
#include "platform/animation/clip.h"
#include "platform/core/component.h"

namespace wh {

class Animation : public Component, public Animated {
 public:
  std::vector<ClipPtr> clips;
  std::string clip;                // the default clip
  bool playAutomatically = false;  // play the default clip whenever the component is enabled

  // Plays the named clip from its start. The clip already playing keeps playing; another clip
  // replaces the one playing. False (one warning per name) when there is no such clip.
  bool Play(const std::string& name);
  bool Play();  // the default clip
  void Stop();  // the pose stays as it is
  bool IsPlaying(const std::string& name) const;
  bool isPlaying() const { return playing_ >= 0; }
  // The clip's length in seconds at speed 1; 0 (one warning) when there is no such clip.
  float GetClipLength(const std::string& name);
  // Playback speed of one clip (starts at the clip's own speed).
  void SetSpeed(const std::string& name, float speed);
  float GetSpeed(const std::string& name);
  void AddClip(ClipPtr c, const std::string& name = {});
  const AnimationClip* GetClip(const std::string& name) const;
  // Seconds of clip time since the playing clip started (0 when none plays).
  double time() const { return playing_ >= 0 ? time_ : 0; }
  std::string playingClip() const;
  // Op form of Play for event lists: ignores the result.
  void PlayClip(std::string name) { Play(name); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Animate(float dt, float unscaledDt) override;

 private:
  struct State {
    std::string name;
    ClipPtr clip;
    float speed = 1;
  };
  int Index(const std::string& name) const;
  int Require(const std::string& name);
  void Build();
  void StartState(int index);

  std::vector<State> states_;
  bool built_ = false;
  int playing_ = -1;
  double time_ = 0;
  bool fresh_ = false;    // started since the last step
  double startedAt_ = 0;  // engine time of the start
  int generation_ = 0;
  ClipBinding binding_;
  std::vector<std::string> warned_;
};

}  // namespace wh
