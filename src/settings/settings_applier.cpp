#include "settings/settings_applier.h"

#include <algorithm>
#include <cmath>

#include "actors/enemy.h"
#include "actors/player_controller.h"
#include "gameplay/game_controll.h"
#include "gameplay/subtitles.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/bridge/application.h"
#include "platform/bridge/screen.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_builder.h"

namespace wh {

namespace {

// Lower than every game component: the difficulty is over the enemy's values before she reads
// them when she wakes.
constexpr int kFirst = -1000;

Ref<SettingsApplier> gCurrent;

// A copy of a camera clip with its movement brought down to `k` of itself (events kept).
ClipPtr Tamed(const AnimationClip& c, float k, const std::string& name) {
  auto t = std::make_shared<AnimationClip>(c);
  t->name = name;
  t->file.clear();
  t->source = nlohmann::json();
  for (ClipTrack& tr : t->tracks) {
    for (Vec3& v : tr.vecs)
      if (tr.kind == ClipTrack::Kind::Position) v = v * k;
    for (Quat& q : tr.quats) q = Slerp(Quat::identity(), q, k);
  }
  return t;
}

// Dark edges, clear in the middle: drawn in red and pulsed while she is after the player.
SpritePtr VignetteSprite() {
  constexpr int n = 128;
  std::vector<uint8_t> px(n * n * 4, 255);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
      float d = std::sqrt(dx * dx + dy * dy) / std::sqrt(2.f);
      float a = std::clamp((d - 0.45f) / 0.55f, 0.f, 1.f);
      px[(y * n + x) * 4 + 3] = static_cast<uint8_t>(255 * a * a);
    }
  return std::make_shared<Sprite>(n, n, std::move(px), "vignette");
}

}  // namespace

WH_COMPONENT(SettingsApplier) {
  t.Order(kFirst).Op("Apply", &SettingsApplier::Apply);
}

AudioClipPtr HeartbeatClip() {
  static AudioClipPtr clip = [] {
    auto c = std::make_shared<AudioClip>();
    c->name = c->key = "heartbeat";
    c->frequency = 22050;
    const float period = 60.f / 72.f;
    int frames = static_cast<int>(period * c->frequency);
    c->samples.resize(frames);
    // Two thumps: a falling low tone under a quick decay, the second softer.
    auto beat = [&](float at, float gain) {
      for (int i = 0; i < frames; ++i) {
        float t = static_cast<float>(i) / c->frequency - at;
        if (t < 0 || t > 0.16f) continue;
        float f = 62 - 90 * t;
        float v = std::sin(2 * kPi * f * t) * std::exp(-t * 28) * gain;
        c->samples[i] =
            static_cast<int16_t>(std::clamp(c->samples[i] + v * 30000.f, -32767.f, 32767.f));
      }
    };
    beat(0, 1);
    beat(0.24f, 0.7f);
    return c;
  }();
  return clip;
}

SettingsApplier* SettingsApplier::current() {
  return gCurrent.get();
}

void SettingsApplier::Awake() {
  gCurrent = this;
  settings = GameSettings::Load(PreferencesStore::Get());
  gc_ = GetComponent<GameControll>();
  if (gc_) ApplyDifficulty();
}

void SettingsApplier::ApplyDifficulty() {
  Enemy* e = gc_->enemy.get();
  sceneValues.lifeCount = gc_->lifeCount;
  if (e) sceneValues = {e->seeDistance, e->closeDistance, e->walkSpeed, gc_->lifeCount};
  Difficulty d = settings.level();
  if (d == Difficulty::Normal) return;
  DifficultyFactors f = DifficultyFactors::For(d);
  if (e) {
    e->seeDistance *= f.sight;
    e->closeDistance *= f.hearing;
    e->walkSpeed *= f.speed;
    if (NavMeshAgent* a = e->GetComponent<NavMeshAgent>()) a->speed = e->walkSpeed;
  }
  gc_->lifeCount = static_cast<int>(std::lround(gc_->lifeCount * f.days));
  Log::Infof("difficulty {}: sight {} -> {}, hearing {} -> {}, speed {} -> {}, days {} -> {}",
             DifficultyName(d), sceneValues.seeDistance, e ? e->seeDistance : 0.f,
             sceneValues.closeDistance, e ? e->closeDistance : 0.f, sceneValues.walkSpeed,
             e ? e->walkSpeed : 0.f, sceneValues.lifeCount, gc_->lifeCount);
}

void SettingsApplier::Start() {
  if (gc_) {
    // The danger ambience is the game's music.
    if (gc_->dangerAmbient) gc_->dangerAmbient->music = true;
    if (PlayerController* p = gc_->player.get()) {
      walkClip_ = p->cameraMoveAnimName;
      hitClip_ = p->cameraHitAnimName;
    }
  }
  BuildOverlay();
  if (!Subtitles::current()) Subtitles::Build(gameObject());
  // The window is left as the player (or --fullscreen) opened it until the setting is stored.
  if (PreferencesStore::Get().HasKey("Fullscreen")) Screen::fullScreen = settings.fullscreen;
  Apply();
}

void SettingsApplier::OnDestroy() {
  if (gCurrent.get() == this) gCurrent = nullptr;
}

namespace {
// The renderer costs nothing until it first draws, so a headless run may have one too.
void PutQuality(const GameSettings& s) {
  if (Engine* engine = Engine::current())
    engine->service<Renderer>().SetQuality(static_cast<Quality>(std::clamp(s.quality, 0, 2)),
                                           false);
}
}  // namespace

void SettingsApplier::Store(const GameSettings& old, const GameSettings& s) {
  PreferencesStore& p = PreferencesStore::Get();
  for (const SettingInfo& e : AllSettings())
    if (e.Get(s) != e.Get(old)) {
      e.Store(p, s);
      if (e.b == &GameSettings::fullscreen) Screen::fullScreen = s.fullscreen;
      if (e.i == &GameSettings::quality) {
        if (Engine* engine = Engine::current()) engine->service<SettingsRun>().quality.reset();
        PutQuality(s);
      }
    }
}

void SettingsApplier::ApplyGlobal(const GameSettings& s) {
  AudioListener::volume = s.masterVolume;
  AudioListener::musicVolume = s.musicVolume;
  AudioListener::effectsVolume = s.effectsVolume;
  Application::targetFrameRate = s.frameRateCap;
}

void SettingsApplier::BeginRun(std::optional<Quality> commandLine) {
  Engine* engine = Engine::current();
  if (!engine) return;
  if (commandLine) engine->service<SettingsRun>().quality = static_cast<int>(*commandLine);
  PutQuality(GameSettings::Load(engine->prefs()));
}

void SettingsApplier::Change(const GameSettings& s) {
  Store(settings, s);
  settings = s;
  Apply();
}

void SettingsApplier::Apply() {
  const GameSettings& s = settings;
  ApplyGlobal(s);
  if (Camera* cam = Camera::main()) cam->fieldOfView = s.fieldOfView;
  if (gc_) {
    if (PlayerController* p = gc_->player.get()) {
      p->mouseSensetivity = s.sensitivity;
      p->invertY = s.invertY;
      p->holdToCrouch = s.holdToCrouch;
    }
    // The in-game sliders show what is in force.
    if (gc_->volumeSlider) gc_->volumeSlider->SetValueWithoutNotify(s.masterVolume);
    if (gc_->sensitivitySlider) gc_->sensitivitySlider->SetValueWithoutNotify(s.sensitivity);
    ApplyCameraClips();
    ApplyHud();
  }
  if (brightness_) {
    float b = s.brightness;
    brightness_->color = b < 1 ? Color{0, 0, 0, (1 - b) * 0.8f} : Color{1, 1, 1, (b - 1) * 0.3f};
    brightness_->gameObject()->SetActive(b != 1);
  }
  if (fps_) fps_->gameObject()->SetActive(s.showFps);
  if (Subtitles* sub = Subtitles::current()) sub->Refresh();
}

// Calmer copies of the player's walk and hit clips are played instead of them.
void SettingsApplier::ApplyCameraClips() {
  PlayerController* p = gc_->player.get();
  Animation* anim = p ? p->cameraAnimation.get() : nullptr;
  if (!anim) return;
  auto use = [&](const std::string& own, float k, bool calm, std::string& field) {
    if (own.empty()) return;
    std::string tamed = own + "Calm";
    if (calm && !anim->GetClip(tamed))
      if (const AnimationClip* c = anim->GetClip(own)) anim->AddClip(Tamed(*c, k, tamed), tamed);
    field = calm && anim->GetClip(tamed) ? tamed : own;
  };
  use(walkClip_, 0.15f, settings.reduceHeadBob, p->cameraMoveAnimName);
  use(hitClip_, 0.35f, settings.reduceShake, p->cameraHitAnimName);
}

// High contrast: the HUD's labels fully white and its buttons on solid dark plates. Panels
// (canvases of their own) keep their looks.
void SettingsApplier::ApplyHud() {
  CanvasGroup* hud = gc_->canvasToDisable.get();
  if (!hud || hudContrast_ == settings.highContrastHud) return;
  hudContrast_ = settings.highContrastHud;
  std::vector<Image*> images;
  std::vector<Text*> texts;
  hud->gameObject()->GetComponentsInChildren(images, true);
  hud->gameObject()->GetComponentsInChildren(texts, true);
  auto inPanel = [&](Component* c) {
    for (Transform* t = &c->transform(); t && t != &hud->transform(); t = t->parent())
      if (auto* cv = t->gameObject()->GetComponent<Canvas>(); cv && cv->overrideSorting)
        return true;
    return false;
  };
  for (Image* i : images) {
    if (inPanel(i) || i->gameObject() == hud->gameObject()) continue;
    if (hudContrast_) {
      hudColors_[i] = i->color;
      float lum = 0.3f * i->color.x + 0.59f * i->color.y + 0.11f * i->color.z;
      i->color = lum > 0.5f ? Color{1, 1, 1, std::max(i->color.w, 0.95f)}
                            : Color{0, 0, 0, std::max(i->color.w, 0.9f)};
    } else if (auto it = hudColors_.find(i); it != hudColors_.end()) {
      i->color = it->second;
    }
  }
  for (Text* t : texts) {
    if (inPanel(t)) continue;
    if (hudContrast_) {
      hudColors_[t] = t->color;
      float lum = 0.3f * t->color.x + 0.59f * t->color.y + 0.11f * t->color.z;
      t->color = lum > 0.5f ? Color{1, 1, 1, 1} : Color{0, 0, 0, 1};
    } else if (auto it = hudColors_.find(t); it != hudColors_.end()) {
      t->color = it->second;
    }
  }
  if (!hudContrast_) hudColors_.clear();
}

// Layers of their own: the brightness veil under the HUD, the vignette over it,
// the frame rate over everything.
void SettingsApplier::BuildOverlay() {
  Engine& e = engine();
  auto layer = [&](const char* name, int order) {
    GameObject* o = e.CreateObject(name, gameObject());
    o->AddComponent<Canvas>()->sortingOrder = order;
    auto* sc = o->AddComponent<CanvasScaler>();
    sc->referenceResolution = {1280, 720};
    sc->matchWidthOrHeight = 0.5f;
    PlaceRect(o, {0, 0}, {1, 1});
    return o;
  };
  overlay_ = layer("SettingsOverlay", -50);
  GameObject* veil = AddRectChild(overlay_, "Brightness", {0, 0}, {1, 1});
  brightness_ = veil->AddComponent<Image>();
  brightness_->raycastTarget = false;

  GameObject* over = layer("SettingsCues", 90);
  GameObject* vig = AddRectChild(over, "DangerVignette", {0, 0}, {1, 1});
  vignette_ = vig->AddComponent<Image>();
  vignette_->sprite = VignetteSprite();
  vignette_->raycastTarget = false;
  vignette_->color = {0.55f, 0.02f, 0.02f, 0};
  vig->SetActive(false);

  GameObject* top = layer("SettingsFps", 200);
  GameObject* f = AddRectChild(top, "Fps", {1, 1}, {1, 1});
  RectTransform* fr = f->GetComponent<RectTransform>();
  fr->pivot = {1, 1};
  fr->sizeDelta = {150, 26};
  fr->anchoredPosition = {-96, -10};
  fps_ = AddLabel(f, "", 18, TextAnchor::MiddleRight);
  fps_->color = {0.95f, 0.95f, 0.6f, 1};
  f->SetActive(false);
}

void SettingsApplier::Update() {
  FocusPause();
  DangerCue();
  UpdateFps();
}

// A lost focus pauses as the pause button does, and the sound with it; the pause panel is what
// the player comes back to. The sound returns with the resume.
void SettingsApplier::FocusPause() {
  Input& in = Input::Get();
  if (in.GetFocusLost()) {
    // Also under a cutscene: the pause panel shows there too and holds it.
    if (gc_ && gc_->pausePanel && !gc_->pause) {
      gc_->PauseGame();
      pausedForFocus_ = true;
    }
    if (!AudioListener::pause) {
      AudioListener::pause = true;
      soundPausedForFocus_ = true;
    }
    Log::Info("focus lost: the game is paused");
    return;
  }
  if (!soundPausedForFocus_) return;
  // Paused for it, the sound comes back with the resume; else with the focus.
  bool back = pausedForFocus_ ? !gc_->pause : in.hasFocus();
  if (back) {
    AudioListener::pause = false;
    soundPausedForFocus_ = pausedForFocus_ = false;
  }
}

// While she sees or chases the player: the screen's edges pulse red and a heartbeat beats, so
// the danger does not rest on colour or music alone.
void SettingsApplier::DangerCue() {
  Enemy* e = gc_ ? gc_->enemy.get() : nullptr;
  bool danger = e && e->gameObject()->activeInHierarchy() && (e->seePlayer || e->chasePlayer);
  float dt = Time::deltaTime();
  danger_ = std::clamp(danger_ + (danger ? 2.f : -1.f) * dt, 0.f, 1.f);
  if (!vignette_) return;
  pulse_ += dt * 72.f / 60.f;
  pulse_ -= std::floor(pulse_);
  float beat = 0.55f + 0.45f * std::cos(2 * kPi * pulse_);
  vignette_->gameObject()->SetActive(danger_ > 0);
  vignette_->color.w = danger_ * (0.35f + 0.45f * beat);
  if (danger_ > 0 && !heartbeat_) {
    heartbeat_ = gameObject()->AddComponent<AudioSource>();
    heartbeat_->clip = HeartbeatClip();
    heartbeat_->loop = true;
    heartbeat_->playOnAwake = false;
  }
  if (!heartbeat_) return;
  heartbeat_->volume = danger_ * 0.9f;
  if (danger_ > 0 && !heartbeat_->isPlaying() && !heartbeat_->isPaused()) {
    pulse_ = 0;
    heartbeat_->Play();
  } else if (danger_ <= 0 && heartbeat_->isPlaying()) {
    heartbeat_->Stop();
  }
  // The heartbeat holds with the game.
  if (Time::timeScale() == 0 && heartbeat_->isPlaying())
    heartbeat_->Pause();
  else if (Time::timeScale() > 0 && heartbeat_->isPaused())
    heartbeat_->UnPause();
}

void SettingsApplier::UpdateFps() {
  if (!fps_ || !settings.showFps) return;
  fpsTime_ += engine().unscaledDeltaTime();
  ++fpsFrames_;
  if (fpsTime_ < 0.5f && !fps_->text.empty()) return;
  fps_->text = fmt::format("{:.0f} fps", fpsTime_ > 0 ? fpsFrames_ / fpsTime_ : 0.f);
  fpsTime_ = 0;
  fpsFrames_ = 0;
}

}  // namespace wh
