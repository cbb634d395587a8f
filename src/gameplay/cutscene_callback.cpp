/*
 * Ties one cutscene's timeline to the game around it. OnEnable sets the scene up and listens for
 * the timeline's stop, Update watches for pause and skip while it plays, OnCutsceneStopped runs
 * the consequence chosen by cutsceneNumber and then hides an object, and OnDisable undoes what
 * OnEnable held. They share running_, the subscription and the references to what was held.
 * Numbers count from 0 in the code and from 1 in the logs, so cutscene 0 is logged as
 * Cutscene_Start_1.
 */
#include "gameplay/cutscene_callback.h"

#include <fmt/format.h>

#include "actors/enemy.h"
#include "actors/player_controller.h"
#include "gameplay/cutscene_manager.h"
#include "gameplay/game_controll.h"
#include "gameplay/game_controller.h"
#include "gameplay/sound_manager.h"
#include "gameplay/subtitles.h"
#include "platform/bridge/screen.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_system.h"
#include "services/analytics_service.h"

namespace wh {

WH_COMPONENT(CutsceneCallback) {
  t.Field("director", &CutsceneCallback::director)
      .Field("cutsceneNumber", &CutsceneCallback::cutsceneNumber)
      .Field("mainCutsceneContainer", &CutsceneCallback::mainCutsceneContainer)
      .Field("previousDoor", &CutsceneCallback::previousDoor)
      .Field("mainDoor", &CutsceneCallback::mainDoor)
      .Field("skipHint", &CutsceneCallback::skipHint);
}

namespace {

GameControll* Game() {
  return GameController::Instance ? GameController::Instance->ref_GameControll.get() : nullptr;
}

GameObject* SoundObject() {
  SoundManager* s =
      GameController::Instance ? GameController::Instance->ref_SoundManager.get() : nullptr;
  return s ? s->gameObject() : nullptr;
}

void ShowSound(bool on) {
  if (GameObject* o = SoundObject())
    o->SetActive(on);
  else
    Log::Warning("cutscene: no sound manager registered to silence or bring back");
}

// True means dark, the same sense as TorchEnableDisable's argument: OnEnable passes true and
// OnDisable false.
void Torch(bool off) {
  if (GameControll* gc = Game())
    gc->TorchEnableDisable(off);
  else
    Log::Warning("cutscene: no gameplay controller for the torch");
}

}  // namespace

void CutsceneCallback::OnEnable() {
  running_ = true;
  AnalyticsService::Get().LogEvent(fmt::format("Cutscene_Start_{}", cutsceneNumber + 1));
  Log::Infof("Cutscene_Start_{}", cutsceneNumber + 1);
  if (cutsceneNumber < 0 || cutsceneNumber > 4)
    Log::Warningf("CutsceneCallback on '{}': cutscene number {} is not 0 to 4; it has no end",
                  gameObject()->Path(), cutsceneNumber);
  if (TimelinePlayer* d = refs_.Get(director, "director")) {
    // The listener goes through a checked reference, not a bare this, so a stop that arrives after
    // the component is gone does nothing.
    Ref<CutsceneCallback> self(this);
    listener_ = d->stopped.Add([self](TimelinePlayer& p) {
      if (self) self->OnCutsceneStopped(p);
    });
    // Kept apart from director, so OnDisable removes the listener from the very player it was
    // added to, even if director has changed since.
    subscribed_ = d;
  }
  if (cutsceneNumber == 0) {
    refs_.Show(previousDoor, true, "previousDoor");
    refs_.ShowAll(mainDoor, false, "mainDoor");
  }
  ShowSound(false);
  Torch(true);
  ShowSkipHint(false);
  // Her model may be hidden by the cutscene; her behaviour is held here until its end.
  if (GameControll* gc = Game(); gc && gc->enemy) {
    // Remembered so that OnDisable frees this same enemy, whatever the gameplay controller points
    // to by then.
    held_ = gc->enemy;
    held_->Hold(true);
  }
  if (Subtitles* s = Subtitles::current()) {
    captionsHeld_ = s;
    s->HoldCaptions(true);
  }
}

void CutsceneCallback::OnDisable() {
  // Pairs each end with a start: a disable with no start before it logs no end and leaves sound
  // and torch alone.
  if (!running_) return;
  running_ = false;
  AnalyticsService::Get().LogEvent(fmt::format("Cutscene_End_{}", cutsceneNumber + 1));
  Log::Infof("Cutscene_End_{}", cutsceneNumber + 1);
  ShowSound(true);
  Torch(false);
  ShowSkipHint(false);
  if (Enemy* e = held_.get()) e->Hold(false);
  held_.reset();
  if (Subtitles* s = captionsHeld_.get()) s->HoldCaptions(false);
  captionsHeld_.reset();
  if (TimelinePlayer* d = subscribed_.get()) d->stopped.Remove(listener_);
  subscribed_.reset();
  listener_ = 0;
}

void CutsceneCallback::OnCutsceneStopped(TimelinePlayer& stopped) {
  // Stopped part way (the object hidden, the scene ending): not the story's end.
  if (!stopped.reachedEnd()) return;
  stopped.Stop();
  GameController* registry = GameController::Instance;
  CutsceneManager* cutscenes = registry ? registry->ref_CutsceneManager.get() : nullptr;
  // Called only by cases 1 to 4, so the intro, which does not need the manager, ends without this
  // warning.
  auto manager = [&]() -> CutsceneManager* {
    if (!cutscenes) Log::Warning("cutscene: no cutscene manager registered for the end");
    return cutscenes;
  };
  switch (cutsceneNumber) {
    case 0:
      if (GameControll* gc = Game()) {
        if (gc->player) gc->player->gameObject()->SetActive(true);
        if (gc->canvasToDisable) gc->canvasToDisable->gameObject()->SetActive(true);
        if (gc->mainObjectivePanel) gc->mainObjectivePanel->SetActive(true);
      } else {
        Log::Warning("cutscene: no gameplay controller to hand the intro over to");
      }
      ShowSound(true);
      refs_.Show(previousDoor, false, "previousDoor");
      refs_.ShowAll(mainDoor, true, "mainDoor");
      // The objective panel waits for a click.
      Cursor::visible = true;
      Cursor::lockState = CursorLockMode::None;
      break;
    case 1:
      if (auto* m = manager()) m->PoliceCutsceneEnd();
      break;
    case 2:
      if (auto* m = manager()) m->WifeCutsceneEnd();
      break;
    case 3:
      if (auto* m = manager()) m->KidCutsceneEnd();
      break;
    case 4:
      if (auto* m = manager()) m->FinalCutsceneEnd();
      break;
    default:
      break;
  }
  // A stop from a player other than director has still run the consequence above, but it hides
  // nothing.
  if (&stopped != director.get()) return;
  // The range is tested before the element is read. With four containers, number 3 hides the last
  // one, while number 4 fails the size test and takes the fallback below.
  bool listed = cutsceneNumber >= 0 &&
                cutsceneNumber < static_cast<int>(mainCutsceneContainer.size()) &&
                mainCutsceneContainer[cutsceneNumber];
  if (listed) {
    mainCutsceneContainer[cutsceneNumber]->SetActive(false);
  } else {
    // No container for this number: the cutscene's own object goes, so sound and torch return.
    refs_.Missing("mainCutsceneContainer[" + std::to_string(cutsceneNumber) + "]");
    gameObject()->SetActive(false);
  }
}

// The button is enough by itself; otherwise one press that began this frame away from the controls
// will do.
bool CutsceneCallback::SkipPressed() const {
  Input& in = Input::Get();
  if (in.GetButtonDown("Skip")) return true;
  for (const PointerEvent& e : in.pointerEvents()) {
    if (e.phase != PointerEvent::Phase::Down) continue;
    bool onControl = false;
    // Climbs from the hit object through its parents, so a tap on a label inside a button counts
    // as the button. When nothing is hit the loop does not run and the tap skips.
    for (GameObject* o = UISystem::Get().Raycast(e.position); o && !onControl; o = o->parent())
      onControl = o->GetComponent<Button>() != nullptr;
    if (!onControl) return true;
  }
  return false;
}

void CutsceneCallback::ShowSkipHint(bool on) {
  // Update calls this each frame while the timeline plays; the activeSelf test limits SetActive to
  // the frames where the hint changes.
  if (GameObject* h = skipHint.get(); h && h->activeSelf() != on) h->SetActive(on);
}

void CutsceneCallback::Update() {
  TimelinePlayer* d = director.get();
  if (!running_ || !d || !d->isPlaying()) return;
  // The pause key pauses a cutscene as it pauses play, also where the in-game UI that carries
  // the key is hidden (the intro); the pause holds the timeline, which runs on scaled time.
  if (GameControll* gc = Game(); gc && gc->pausePanel) gc->ControllGame();
  // Worked out after the pause key: a pause begun in this frame has already set timeScale to 0, so
  // the hint goes and no skip is taken. At 0.9 s a press is ignored, at 1.0 s it counts.
  bool canSkip = d->time >= kSkipAfter && engine().timeScale > 0;
  ShowSkipHint(canSkip);
  if (!canSkip || !SkipPressed()) return;
  Log::Infof("cutscene {}: skipped at {:.1f} s", cutsceneNumber + 1, d->time);
  d->Skip();
}

}  // namespace wh
