// Each setting: changed on the panel, applied at once, stored, and applied again after a restart.
// Unusable stored values give the default with one log line each.
#include <cmath>
#include <functional>
#include <limits>

#include "platform/animation/animation.h"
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
      {"Captions", 1, [A](SettingsTest& t) { return A(t)->settings.captions; }},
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

TEST_F(SettingsTest, CaptionsNameKeySoundsThatCanBeHeard) {
  LoadKept();
  OpenPanel()->Set("Captions", 1);
  gc->PauseGame();
  Frames(1);
  sound->gameplaySound->PlayOneShot(audio().Load("jumpscare"));
  Frames(2);
  ASSERT_EQ(applier->shownCaptions().size(), 1u);
  EXPECT_EQ(applier->shownCaptions()[0], "[A shriek close by]");
  EXPECT_TRUE(Shown("Game/SettingsCues/Captions"));
  OpenPanel()->Set("Captions", 0);
  Frames(1);
  EXPECT_FALSE(Shown("Game/SettingsCues/Captions"));
}

}  // namespace
}  // namespace wh::test
