// A lost focus (or a suspend) pauses the game and the sound as the pause button does, and
// nothing runs while paused. The danger state has a cue beside the music's colour of sound.
#include <csignal>

#include "platform/ui/image.h"
#include "settings_fixture.h"

namespace wh::test {
namespace {

// Hands the event straight to the input devices instead of SDL's queue. The rest of the event
// stays zero. The tests run a frame afterwards before they look for the effect.
void SendWindow(InputDevices& d, SDL_WindowEventID what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = static_cast<Uint8>(what);
  d.HandleSdlEvent(e);
}

class FocusTest : public SettingsTest {
 protected:
  // In play: the player released, she on her patrol.
  void Play() {
    // Nine seconds of game time take the scene past its start. The function returns void because
    // the ASSERT macros leave it with a plain return.
    LoadKept();
    RunUntil(engine->time() + 9);
    ASSERT_FALSE(player->locked);
    ASSERT_FALSE(gc->pause);
  }
  // Call this once the game is paused. It notes the clock, both positions and the danger volume,
  // runs 240 frames, and expects exact equality, since even a tiny drift would mean that something
  // still updates.
  void ExpectNothingRunsWhilePaused() {
    double clock = engine->time();
    Vec3 she = enemy->transform().position(), me = player->transform().position();
    float ambience = gc->dangerAmbient->volume;
    engine->service<Input>().SetAxis("Vertical", 1);  // walking into the pause changes nothing
    Frames(240);
    // Cleared so that the forced axis does not walk the player once the game resumes.
    engine->service<Input>().ClearAxis("Vertical");
    EXPECT_EQ(engine->time(), clock);
    EXPECT_EQ(enemy->transform().position(), she);
    EXPECT_EQ(player->transform().position(), me);
    EXPECT_EQ(static_cast<float>(gc->dangerAmbient->volume), ambience);
  }
};

TEST_F(FocusTest, LosingTheFocusOrMinimisingPausesTheGameAndTheSound) {
  for (SDL_WindowEventID what : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED}) {
    SCOPED_TRACE(what);
    // Each round loads the scene again, so the second event also meets a running game, not the
    // state left by the first.
    Play();
    SendWindow(engine->service<InputDevices>(), what);
    Frames(1);
    EXPECT_TRUE(gc->pause);
    EXPECT_EQ(engine->timeScale, 0);
    EXPECT_TRUE(Shown("HUD/PausePanel"));
    EXPECT_TRUE(AudioListener::pause);
    ExpectNothingRunsWhilePaused();
    // Coming back shows the pause panel still; the sound returns with the resume.
    SendWindow(engine->service<InputDevices>(), SDL_WINDOWEVENT_FOCUS_GAINED);
    Frames(2);
    EXPECT_TRUE(Shown("HUD/PausePanel"));
    EXPECT_TRUE(AudioListener::pause);
    // PauseGame toggles: called while paused, it resumes, and with it the sound and the time scale
    // come back.
    gc->PauseGame();
    Frames(1);
    EXPECT_FALSE(AudioListener::pause);
    EXPECT_EQ(engine->timeScale, 1);
  }
}

TEST_F(FocusTest, AFocusLostWhilePausedDoesNotResume) {
  Play();
  gc->PauseGame();
  Frames(1);
  // Since PauseGame toggles, a lost focus must not simply call it over an existing pause, or the
  // game would start running behind another window.
  SendWindow(engine->service<InputDevices>(), SDL_WINDOWEVENT_FOCUS_LOST);
  SendWindow(engine->service<InputDevices>(), SDL_WINDOWEVENT_MINIMIZED);
  Frames(2);
  EXPECT_TRUE(gc->pause);
  EXPECT_TRUE(Shown("HUD/PausePanel"));
}

TEST_F(FocusTest, GoingToTheBackgroundOrASuspendPausesToo) {
  Play();
  SDL_Event e{};
  e.type = SDL_APP_WILLENTERBACKGROUND;
  engine->service<InputDevices>().HandleSdlEvent(e);
  Frames(1);
  EXPECT_TRUE(gc->pause);
  // Resumes, so that the suspend below has a running game to pause.
  gc->PauseGame();
  Frames(1);
  ASSERT_FALSE(gc->pause);

  // The default action of SIGTSTP stops the process. With this flag off the test process carries
  // on after the signal, and the pause can be checked in the next frame.
  InputDevices::stopOnSuspend = false;
  InputDevices::InstallSuspendHandler();
  std::raise(SIGTSTP);
  Frames(1);
  EXPECT_TRUE(gc->pause);
  EXPECT_TRUE(AudioListener::pause);
  ExpectNothingRunsWhilePaused();
  // The signal's handling and the static flag belong to the whole process, so both are put back
  // for the tests that follow.
  std::signal(SIGTSTP, SIG_DFL);
  InputDevices::stopOnSuspend = true;
}

TEST_F(FocusTest, UnderTheIntroTheFocusPausesItWithThePanelAlone) {
  Restart(true);
  Load("false", 0);  // first launch: the intro hides the HUD, which holds the pause panel
  Frames(2);
  ASSERT_FALSE(Shown("HUD"));
  SendWindow(engine->service<InputDevices>(), SDL_WINDOWEVENT_FOCUS_LOST);
  Frames(1);
  EXPECT_TRUE(gc->pause);
  EXPECT_TRUE(AudioListener::pause);
  // The panel shows, and nothing else of the in-game UI.
  EXPECT_TRUE(Shown("HUD/PausePanel"));
  // The button stands for the HUD's other children, which must stay hidden although the panel
  // inside the same HUD shows.
  EXPECT_FALSE(Shown("HUD/PauseButton"));
  // Taken after the pause, so the 60 frames below must leave the clock exactly here, and the
  // resume must move it on.
  double at = engine->time();
  SendWindow(engine->service<InputDevices>(), SDL_WINDOWEVENT_FOCUS_GAINED);
  Frames(60);
  EXPECT_EQ(engine->time(), at) << "the pause holds the intro";
  EXPECT_TRUE(AudioListener::pause) << "back to the pause panel, not to the intro";
  gc->PauseGame();
  Frames(2);
  EXPECT_FALSE(AudioListener::pause);
  EXPECT_FALSE(Shown("HUD")) << "the intro goes on as it was";
  EXPECT_GT(engine->time(), at);
}

TEST_F(FocusTest, HeldKeysAreLetGoWhenTheFocusGoes) {
  Play();
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  // No key-up follows. A window without focus may never be told of the release, so unless the lost
  // focus lets go of W, the axis would stay pushed.
  e.key.keysym.scancode = SDL_SCANCODE_W;
  engine->service<InputDevices>().HandleSdlEvent(e);
  Frames(1);
  EXPECT_GT(engine->service<Input>().GetAxis("Vertical"), 0);
  SendWindow(engine->service<InputDevices>(), SDL_WINDOWEVENT_FOCUS_LOST);
  Frames(1);
  EXPECT_EQ(engine->service<Input>().GetAxis("Vertical"), 0);
}

TEST_F(FocusTest, TheDangerStateHasAPulsingVignetteAndAHeartbeat) {
  Play();
  EXPECT_FALSE(Shown("Game/SettingsCues/DangerVignette"));
  enemy->seePlayer = true;
  // The extremes start at the opposite ends of the alpha range, so the first sample taken sets
  // both.
  float low = 1, high = 0;
  for (int f = 0; f < 120; ++f) {
    // Set again before each frame, so the danger state lasts through all 120 frames whatever the
    // enemy's own update makes of the flag.
    enemy->seePlayer = true;
    Frames(1);
    float a = Obj("Game/SettingsCues/DangerVignette")->GetComponent<Image>()->color.w;
    // Frames 0 to 40 are skipped, as a fade-in alone would widen the range and pass for a pulse.
    // The remaining 79 samples must spread by more than 0.2, as from 0.3 to 0.6.
    if (f > 40) low = std::min(low, a), high = std::max(high, a);
  }
  EXPECT_TRUE(Shown("Game/SettingsCues/DangerVignette"));
  EXPECT_GT(high - low, 0.2f) << "it pulses";
  EXPECT_TRUE(audio().IsPlaying("heartbeat"));
  // Sight and chase are both cleared, so neither can hold the danger state; the 90 frames leave
  // time for the cue to fade out.
  enemy->seePlayer = enemy->chasePlayer = false;
  Frames(90);
  EXPECT_FALSE(Shown("Game/SettingsCues/DangerVignette"));
  EXPECT_FALSE(audio().IsPlaying("heartbeat"));
}

}  // namespace
}  // namespace wh::test
