#pragma once
// Puts the player's settings into the scene it lives in, and keeps them there: volumes, look,
// crouch mode, field of view, brightness, window, frame rate, the renderer's quality preset, the
// frames-per-second label, the calmer camera clips, the high-contrast HUD and the subtitles (a
// display of its own at the bottom of the screen where the scene has none: key sounds are
// captioned there). In a gameplay
// scene (beside GameControll) it also puts the chosen difficulty over the scene's values when the
// scene starts, pauses the game when the window loses the focus, and carries the danger state
// by a pulsing vignette and a heartbeat as well as by the music.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/render/renderer.h"
#include "settings/game_settings.h"

namespace wh {

class AudioSource;
class Enemy;
class GameControll;
class Image;
class Text;

class SettingsApplier : public Component {
 public:
  GameSettings settings;  // in force
  // The scene's own values, as they were before the difficulty was put over them.
  struct SceneValues {
    float seeDistance = 0, closeDistance = 0, walkSpeed = 0;
    int lifeCount = 0;
  } sceneValues;

  static SettingsApplier* current();  // of the active scene, or null

  void Awake() override;  // loads the settings; the difficulty goes over the scene's values
  void Start() override;  // applies them
  void Update() override;
  void OnDestroy() override;

  // Uses `s` from now on: stores what changed and applies it at once.
  void Change(const GameSettings& s);
  // Applies `settings` to the scene and the process.
  void Apply();
  // Without a scene to apply to (a menu without the applier): stores what differs from `old`,
  // and applies what belongs to the process (volumes, window, frame rate). Like the window, the
  // renderer's preset outlives the scenes: it is put on the renderer when it changes here (and
  // replaces the one the command line chose for the run) and when a run begins, not by every
  // scene, so that a tool which set a preset of its own keeps it.
  static void Store(const GameSettings& old, const GameSettings& s);
  static void ApplyGlobal(const GameSettings& s);
  // The start of a run of the game: the preset of `commandLine` (--quality) for this run, else
  // the stored one, on the renderer. Stores nothing.
  static void BeginRun(std::optional<Quality> commandLine);

  // What the danger cue shows (0: nothing; up to 1 at the top of a pulse).
  float dangerLevel() const { return danger_; }
  bool pausedForFocus() const { return pausedForFocus_; }
  Text* fpsLabel() const { return fps_; }

 private:
  void ApplyDifficulty();
  void ApplyCameraClips();
  void ApplyHud();
  void BuildOverlay();
  void FocusPause();
  void DangerCue();
  void UpdateFps();

  GameControll* gc_ = nullptr;
  GameObject* overlay_ = nullptr;
  Image* brightness_ = nullptr;
  Image* vignette_ = nullptr;
  Text* fps_ = nullptr;
  Ref<AudioSource> heartbeat_;
  std::string walkClip_, hitClip_;  // the player's own camera clips
  std::map<Component*, Color> hudColors_;
  bool hudContrast_ = false;
  bool pausedForFocus_ = false, soundPausedForFocus_ = false;
  float danger_ = 0, pulse_ = 0;
  float fpsTime_ = 0;
  int fpsFrames_ = 0;
};

// A generated heartbeat: two low beats, then rest, about 72 a minute.
AudioClipPtr HeartbeatClip();

}  // namespace wh
