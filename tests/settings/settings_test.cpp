// Each setting: changed on the panel, applied at once, stored, and applied again after a restart.
// Unusable stored values give the default with one log line each.
#include <cmath>
#include <functional>
#include <limits>

#include "gameplay/subtitles.h"
#include "gameplay/subtitles_toggle.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/render/camera.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "settings/game_settings.h"
#include "settings_fixture.h"

namespace wh::test {
namespace {

struct Case {
  const char* key;
  float value;
  // True when the scene shows the value in force.
  std::function<bool(SettingsTest&)> applied;
};

bool Active(SettingsTest& t, const char* path) {
  GameObject* o = t.engine->Find(path);
  return o && o->activeInHierarchy();
}

std::vector<Case> Cases() {
  auto P = [](SettingsTest& t) {
    return t.engine->Find("Player")->GetComponent<PlayerController>();
  };
  auto A = [](SettingsTest& t) { return t.engine->Find("Game")->GetComponent<SettingsApplier>(); };
  return {
      {"Volume", 0.4f, [](SettingsTest&) { return AudioListener::volume == 0.4f; }},
      {"MusicVolume", 0.3f, [](SettingsTest&) { return AudioListener::musicVolume == 0.3f; }},
      {"EffectsVolume", 0.6f, [](SettingsTest&) { return AudioListener::effectsVolume == 0.6f; }},
      {"Sensitivity", 80, [P](SettingsTest& t) { return P(t)->mouseSensetivity == 80; }},
      {"InvertLook", 1, [P](SettingsTest& t) { return P(t)->invertY; }},
      {"HoldToCrouch", 1, [P](SettingsTest& t) { return P(t)->holdToCrouch; }},
      {"FieldOfView", 90, [](SettingsTest&) { return Camera::main()->fieldOfView == 90; }},
      {"Brightness", 1.4f,
       [](SettingsTest& t) {
         auto* i = t.engine->Find("Game/SettingsOverlay/Brightness")->GetComponent<Image>();
         return Active(t, "Game/SettingsOverlay/Brightness") && i->color.x == 1 &&
                std::abs(i->color.w - 0.12f) < 1e-4f;
       }},
      {"Fullscreen", 1, [](SettingsTest&) { return Screen::fullScreen; }},
      {"FrameRateCap", 30, [](SettingsTest&) { return Application::targetFrameRate == 30; }},
      {"ShowFps", 1, [](SettingsTest& t) { return Active(t, "Game/SettingsFps/Fps"); }},
      {"Subtitles", 0, [A](SettingsTest& t) { return !A(t)->settings.subtitles; }},
      {"SubtitleScale", 1.5f,
       [A](SettingsTest& t) { return A(t)->settings.subtitleScale == 1.5f; }},
      {"ReduceCameraShake", 1,
       [P](SettingsTest& t) {
         return P(t)->cameraHitAnimName == "CamHitCalm" &&
                P(t)->cameraAnimation->GetClip("CamHitCalm");
       }},
      {"ReduceHeadBob", 1,
       [P](SettingsTest& t) { return P(t)->cameraMoveAnimName == "CamWalkCalm"; }},
      {"HighContrastHud", 1,
       [](SettingsTest& t) {
         return t.engine->Find("HUD/PauseButton")->GetComponent<Image>()->color.w >= 0.95f;
       }},
  };
}

TEST_F(SettingsTest, EachSettingIsAppliedAtOnceStoredAndAppliedAgainAfterARestart) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.key);
    Reset();
    Restart(true);
    engine->prefs().DeleteAll();
    engine->prefs().Flush();
    LoadKept();
    ASSERT_FALSE(c.applied(*this)) << "already so before the change";
    SettingsPanel* panel = OpenPanel();
    panel->Set(c.key, c.value);
    Frames(1);
    EXPECT_TRUE(c.applied(*this)) << "not applied at once";
    Reset();
    LoadKept();  // a new engine over the same data folder
    const SettingInfo* e = FindSetting(c.key);
    EXPECT_EQ(e->Get(applier->settings), c.value) << "not restored";
    EXPECT_TRUE(c.applied(*this)) << "not applied after the restart";
  }
}

TEST_F(SettingsTest, ThePartsKeysKeepTheirKindAndTheirMeaning) {
  LoadKept();
  OpenPanel()->Set("Volume", 0.25f);
  OpenPanel()->Set("Sensitivity", 70);
  Frames(1);
  EXPECT_EQ(engine->prefs().GetFloat("Volume", -1), 0.25f);
  EXPECT_EQ(engine->prefs().GetFloat("Sensitivity", -1), 70);
  // The in-game sliders, which the pause panel's Apply stores, show the same.
  EXPECT_EQ(static_cast<float>(gc->volumeSlider->value), 0.25f);
  EXPECT_EQ(static_cast<float>(gc->sensitivitySlider->value), 70);
  // What the pause panel's Apply stores is what the settings panel shows next.
  Obj("HUD/PausePanel/SettingsPanel")->SetActive(false);
  gc->volumeSlider->value = 0.6f;
  gc->ConfigureApply();
  SettingsPanel* panel = OpenPanel();
  Frames(1);
  EXPECT_EQ(panel->RowText("Master volume"), "60 %");
  EXPECT_FLOAT_EQ(applier->settings.masterVolume, 0.6f);
}

TEST_F(SettingsTest, UnusableStoredValuesGiveTheDefaultWithOneLineEach) {
  Restart(true);
  PreferencesStore& p = engine->prefs();
  p.SetFloat("FieldOfView", 150);                                      // out of range
  p.SetString("Brightness", "bright");                                 // another kind
  p.SetFloat("MusicVolume", std::numeric_limits<float>::quiet_NaN());  // not a number
  p.SetInt("FrameRateCap", 45);                                        // not a choice
  p.SetInt("InvertLook", 7);                                           // not 0 or 1
  p.SetFloat("Sensitivity", -3);                                       // nonsense
  p.SetInt("Subtitles", 0);                                            // fine
  GameSettings s = GameSettings::Load(p);
  GameSettings d;
  EXPECT_EQ(s.fieldOfView, d.fieldOfView);
  EXPECT_EQ(s.brightness, d.brightness);
  EXPECT_EQ(s.musicVolume, d.musicVolume);
  EXPECT_EQ(s.frameRateCap, d.frameRateCap);
  EXPECT_EQ(s.invertY, d.invertY);
  EXPECT_EQ(s.sensitivity, 50);
  EXPECT_FALSE(s.subtitles);
  for (const char* key : {"'FieldOfView'", "'Brightness'", "'MusicVolume'", "'FrameRateCap'",
                          "'InvertLook'", "'Sensitivity'"})
    EXPECT_EQ(Warnings(key), 1) << key;
  EXPECT_EQ(Warnings("'Subtitles'"), 0);
  // Nothing stored was changed by reading.
  EXPECT_EQ(p.GetString("Brightness"), "bright");
  EXPECT_EQ(p.GetFloat("FieldOfView"), 150);
}

TEST_F(SettingsTest, TheMixerPutsMusicAndEffectsOnTheirOwnBuses) {
  LoadKept();
  gc->PauseGame();  // the ambience holds its volume
  gc->dangerAmbient->volume = 1;
  gc->dangerAmbient->Play();
  sound->ref_audio->PlayOneShot(sound->ButtonSound);
  Frames(1);
  auto heard = [&](const char* clip) {
    for (const PlayingSound& s : audio().playing())
      if (s.clip == clip) return s.volume;
    return -1.f;
  };
  float music = heard("danger_loop"), effect = heard("button_click");
  ASSERT_GT(music, 0);
  ASSERT_GT(effect, 0);
  OpenPanel()->Set("EffectsVolume", 0.5f);
  Frames(1);
  EXPECT_NEAR(heard("button_click"), effect * 0.5f, 1e-4f);
  EXPECT_NEAR(heard("danger_loop"), music, 1e-4f);
  OpenPanel()->Set("MusicVolume", 0.25f);
  Frames(1);
  EXPECT_NEAR(heard("danger_loop"), music * 0.25f, 1e-4f);
  OpenPanel()->Set("Volume", 0.5f);  // the master is over both
  Frames(1);
  EXPECT_NEAR(heard("danger_loop"), music * 0.125f, 1e-4f);
}

TEST_F(SettingsTest, InvertedLookTurnsThePitchTheOtherWay) {
  auto pitchAfterLookingUp = [&](bool invert) {
    LoadKept();
    player->locked = player->lockedMovement = false;
    player->invertY = invert;
    engine->service<Input>().SetAxis("Mouse Y", 1);
    float before = player->clampX;
    Frames(10);
    engine->service<Input>().ClearAxis("Mouse Y");
    return player->clampX - before;
  };
  float normal = pitchAfterLookingUp(false), inverted = pitchAfterLookingUp(true);
  EXPECT_GT(normal, 0);
  EXPECT_NEAR(inverted, -normal, 1e-3f);
}

TEST_F(SettingsTest, HoldToCrouchCrouchesWhileHeldAndStandsOnRelease) {
  LoadKept();
  player->locked = player->lockedMovement = false;
  player->holdToCrouch = true;
  Frames(5);
  Input& in = engine->service<Input>();
  in.SetButtonDown("Crouch");
  Frames(3);
  EXPECT_TRUE(player->crouch);
  Frames(10);
  EXPECT_TRUE(player->crouch) << "held: stays down";
  in.SetButtonUp("Crouch");
  Frames(3);
  EXPECT_FALSE(player->crouch);
}

TEST_F(SettingsTest, CalmCameraClipsKeepTheirFootstepsAndMoveLess) {
  LoadKept();
  OpenPanel()->Set("ReduceHeadBob", 1);
  Animation* a = player->cameraAnimation.get();
  const AnimationClip* own = a->GetClip("CamWalk");
  const AnimationClip* calm = a->GetClip("CamWalkCalm");
  ASSERT_TRUE(own && calm);
  EXPECT_EQ(calm->events.size(), own->events.size());
  EXPECT_EQ(calm->length, own->length);
  for (size_t t = 0; t < own->tracks.size(); ++t)
    for (size_t k = 0; k < own->tracks[t].vecs.size(); ++k)
      EXPECT_NEAR(calm->tracks[t].vecs[k].magnitude(), own->tracks[t].vecs[k].magnitude() * 0.15f,
                  1e-5f);
  OpenPanel()->Set("ReduceHeadBob", 0);
  EXPECT_EQ(player->cameraMoveAnimName, "CamWalk");
}

// Key sounds are captioned in the subtitle display at the bottom of the screen (the scene has
// none of its own here: the settings build it), switched with the subtitles.
TEST_F(SettingsTest, KeySoundsAreCaptionedAtTheBottomWhileSubtitlesAreOn) {
  struct Sound {
    const char* clip;
    float away;           // from the player, metres
    const char* caption;  // null: none
  };
  const Sound sounds[] = {
      {"enemy_step_2", 2, "[Her footsteps]"},
      {"door_open", 3, "[A door opens]"},
      {"jumpscare", 1, "[A shriek close by]"},
      {"enemy_step_3", 400, nullptr},  // too far off to be heard
  };
  for (bool on : {true, false})
    for (const Sound& k : sounds) {
      SCOPED_TRACE(std::string(k.clip) + (on ? " on" : " off"));
      LoadKept();
      if (!on) OpenPanel()->Set("Subtitles", 0);
      if (!gc->pause) gc->PauseGame();  // nothing else in the house makes a sound meanwhile
      Frames(1);
      Subtitles* display = Subtitles::current();
      ASSERT_TRUE(display);
      EXPECT_EQ(display->gameObject()->Path(), "Game/Subtitles");
      Audio::PlayClipAtPoint(audio().Load(k.clip),
                             player->transform().position() + Vec3{k.away, 0, 0});
      Frames(2);
      bool expected = on && k.caption;
      ASSERT_EQ(display->captions().size(), expected ? 1u : 0u);
      EXPECT_EQ(Shown("Game/Subtitles/Backing"), expected);
      if (!expected) continue;
      EXPECT_EQ(display->captions()[0], k.caption);
      EXPECT_EQ(display->label->text, k.caption);
      // At the bottom, on its dark backing.
      auto* back = Obj("Game/Subtitles/Backing")->GetComponent<RectTransform>();
      EXPECT_EQ(back->anchorMin.y, 0);
      EXPECT_LT(back->anchoredPosition.y, 100);
      EXPECT_LT(Obj("Game/Subtitles/Backing")->GetComponent<Image>()->color.w, 0.9f);
      EXPECT_GT(Obj("Game/Subtitles/Backing")->GetComponent<Image>()->color.w, 0.5f);
      // Switched off, it goes at once; a caption lasts three seconds.
      OpenPanel()->Set("Subtitles", 0);
      Frames(1);
      EXPECT_FALSE(Shown("Game/Subtitles/Backing"));
      OpenPanel()->Set("Subtitles", 1);
      Audio::PlayClipAtPoint(audio().Load(k.clip), player->transform().position());
      Frames(2);
      EXPECT_TRUE(Shown("Game/Subtitles/Backing"));
      Frames(200);  // 3.3 s of the pause's real time
      EXPECT_FALSE(Shown("Game/Subtitles/Backing"));
    }
  EXPECT_EQ(FindSetting("Captions"), nullptr) << "one switch for lines and captions";
}

// The pause panel's Subtitles row and the settings panel's are one preference: each shows what
// the other changed, and it is stored.
TEST_F(SettingsTest, ThePausePanelAndTheSettingsPanelSwitchTheSameSubtitles) {
  LoadKept();
  const std::string pauseRow = "HUD/PausePanel/Frame/Subtitles/Switch";
  auto pauseShows = [&] { return Obj(pauseRow + "/Label")->GetComponent<Text>()->text; };
  SettingsPanel* panel = OpenPanel();
  panel->ShowSection("Accessibility");
  Frames(1);
  EXPECT_EQ(panel->RowText("Subtitles and captions"), "On") << "on by default";
  EXPECT_EQ(pauseShows(), "On");
  // The settings panel switches them off: the pause panel under it says so.
  panel->Set("Subtitles", 0);
  Frames(1);
  EXPECT_EQ(pauseShows(), "Off");
  EXPECT_EQ(engine->prefs().GetInt("Subtitles", -1), 0);
  // The pause panel switches them on: the settings panel says so when it opens next.
  Obj("HUD/PausePanel/SettingsPanel")->SetActive(false);
  TypeRegistry::Call(Obj(pauseRow)->GetComponent<SubtitlesToggle>(), "Toggle");
  Frames(1);
  EXPECT_EQ(pauseShows(), "On");
  EXPECT_EQ(engine->prefs().GetInt("Subtitles", -1), 1);
  panel = OpenPanel();
  panel->ShowSection("Accessibility");
  Frames(1);
  EXPECT_EQ(panel->RowText("Subtitles and captions"), "On");
  // Off again from the pause panel, and kept over a restart.
  Obj("HUD/PausePanel/SettingsPanel")->SetActive(false);
  TypeRegistry::Call(Obj(pauseRow)->GetComponent<SubtitlesToggle>(), "Toggle");
  Frames(1);
  LoadKept();
  EXPECT_FALSE(applier->settings.subtitles);
  EXPECT_FALSE(Subtitles::Enabled());
  panel = OpenPanel();
  panel->ShowSection("Accessibility");
  Frames(1);
  EXPECT_EQ(panel->RowText("Subtitles and captions"), "Off");
  EXPECT_EQ(pauseShows(), "Off");
}

}  // namespace
}  // namespace wh::test
