/*
 * Runs full-screen ads through a cycle of loading, showing and closing. Load starts a slot's
 * timer, OnAnimate counts it down and fills or fails the slot, ShowCard uses the loaded slot up,
 * and CloseAd undoes what ShowCard changed and may load again. Interstitial and rewarded ads have
 * a slot each but share one card, so `showing_` guards both ways of showing. Banner and native
 * requests bypass the slots and wait in a list that OnAnimate also serves. Handlers run from
 * inside these steps, so state is settled before they are called.
 */
#include "services/ad_mediation.h"

#include <algorithm>
#include <filesystem>

#include "platform/audio/audio_listener.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "services/test_ad_card.h"

namespace wh {

const char* AdFormatName(AdFormat f) {
  switch (f) {
    case AdFormat::Interstitial:
      return "Interstitial";
    case AdFormat::Rewarded:
      return "Rewarded Video";
    case AdFormat::Banner:
      return "Banner";
    case AdFormat::Native:
      return "Native";
  }
  return "?";
}

namespace {
// Reads the keys it knows; a key of the wrong kind is an error naming file, line and key.
void ReadFormat(const JsonDocument& doc, const char* key, AdFormatSettings& f) {
  // An absent section leaves the format's own defaults in place, as does an absent key within it.
  if (!doc.root.contains(key)) return;
  const auto& j = doc.root[key];
  std::string where = std::string("/") + key;
  auto num = [&](const char* k, float& out, float lo, float hi) {
    if (!j.contains(k)) return;
    if (!j[k].is_number())
      throw std::runtime_error(fmt::format("{}:{}: {}.{}: expected a number", doc.file,
                                           doc.LineOf(where + "/" + k), key, k));
    // Numbers out of range are pulled in, not refused: a fillRate of 1.5 becomes 1 and a loadDelay
    // of -2 becomes 0.
    out = std::clamp(j[k].get<float>(), lo, hi);
  };
  // Has to come before the first call of `num`, which looks up members and takes `j` to be an
  // object.
  if (!j.is_object())
    throw std::runtime_error(
        fmt::format("{}:{}: {}: expected an object", doc.file, doc.LineOf(where), key));
  num("loadDelay", f.loadDelay, 0, 3600);
  num("fillRate", f.fillRate, 0, 1);
  num("countdown", f.countdown, 0, 600);
}
}  // namespace

AdSettings LoadAdSettings(const std::string& path) {
  AdSettings s;
  std::error_code ec;
  // The error_code form of exists does not throw; a path that cannot be examined counts as absent
  // and gives the defaults without a log line.
  if (path.empty() || !std::filesystem::exists(path, ec)) return s;
  LoadError err;
  auto doc = JsonDocument::Load(path, &err);
  if (!doc) {
    Log::Errorf("ads: {}; using the default ad settings", err.ToString());
    return s;
  }
  try {
    if (!doc->root.is_object()) throw std::runtime_error(path + ": expected an object");
    // Values go into a second object, so an error halfway leaves `s` at its defaults. A good
    // "interstitial" section followed by a bad "retryDelay" therefore has no effect either.
    AdSettings r;
    ReadFormat(*doc, "interstitial", r.interstitial);
    ReadFormat(*doc, "rewarded", r.rewarded);
    ReadFormat(*doc, "banner", r.banner);
    ReadFormat(*doc, "native", r.native);
    const auto& j = doc->root;
    auto line = [&](const char* k) { return doc->LineOf(std::string("/") + k); };
    auto bad = [&](const char* k, const char* what) {
      return std::runtime_error(fmt::format("{}:{}: {}: expected {}", path, line(k), k, what));
    };
    if (j.contains("retryDelay")) {
      if (!j["retryDelay"].is_number()) throw bad("retryDelay", "a number");
      r.retryDelay = std::clamp(j["retryDelay"].get<float>(), 0.f, 3600.f);
    }
    if (j.contains("autoClose")) {
      if (!j["autoClose"].is_number()) throw bad("autoClose", "a number");
      r.autoClose = std::max(0.f, j["autoClose"].get<float>());
    }
    if (j.contains("autoPause")) {
      if (!j["autoPause"].is_boolean()) throw bad("autoPause", "true or false");
      r.autoPause = j["autoPause"].get<bool>();
    }
    if (j.contains("autoLoad")) {
      if (!j["autoLoad"].is_boolean()) throw bad("autoLoad", "true or false");
      r.autoLoad = j["autoLoad"].get<bool>();
    }
    if (j.contains("rewardAmount")) {
      // The range is checked before get<int>, which does not check it. A value such as 1.5 is
      // refused, not rounded.
      if (!j["rewardAmount"].is_number_integer() || !detail::FitsInteger<int>(j["rewardAmount"]))
        throw bad("rewardAmount", "an integer");
      r.rewardAmount = j["rewardAmount"].get<int>();
    }
    if (j.contains("rewardName")) {
      if (!j["rewardName"].is_string()) throw bad("rewardName", "a string");
      r.rewardName = j["rewardName"].get<std::string>();
    }
    return r;
  } catch (const std::exception& e) {
    Log::Errorf("ads: {}; using the default ad settings", e.what());
    return s;
  }
}

AdMediation::AdMediation(Engine& e) : engine_(e) {}

AdMediation::~AdMediation() = default;

// Needs a current engine, since the pointer is used without a test. The static interstitial calls
// depend on this too.
AdMediation& AdMediation::Get() {
  return Engine::current()->service<AdMediation>();
}

void AdMediation::Initialize() {
  if (initialized_) return;
  initialized_ = true;
  // ads.json, where there is one, replaces the settings; else they stay as they are.
  const std::string& dir = engine_.options().dataDir;
  std::string path = dir.empty() ? "" : (std::filesystem::path(dir) / "ads.json").string();
  std::error_code ec;
  // The file is looked for here because LoadAdSettings returns defaults for a missing one, which
  // would overwrite settings made in code. A damaged file does reset them to the defaults.
  if (!path.empty() && std::filesystem::exists(path, ec)) settings = LoadAdSettings(path);
  Log::Info("ads: test ad network initialised");
  if (settings.autoLoad) {
    LoadInterstitial();
    LoadRewardedVideo();
  }
}

const AdFormatSettings& AdMediation::formatSettings(AdFormat f) const {
  switch (f) {
    case AdFormat::Interstitial:
      return settings.interstitial;
    case AdFormat::Rewarded:
      return settings.rewarded;
    case AdFormat::Banner:
      return settings.banner;
    case AdFormat::Native:
      return settings.native;
  }
  return settings.interstitial;
}

bool AdMediation::IsInterstitialAdLoaded() {
  return Get().interstitial_.loaded;
}
void AdMediation::LoadInterstitial() {
  Load(AdFormat::Interstitial);
}
void AdMediation::LoadRewardedVideo() {
  Load(AdFormat::Rewarded);
}

void AdMediation::Load(AdFormat f) {
  Slot& s = slot(f);
  // Callers may ask at any time: a loaded ad is kept, and a pending request does not have its
  // timer restarted.
  if (s.loaded || s.loading) return;
  s.loading = true;
  // Even a delay of 0 is answered in OnAnimate, so no loaded or failed event fires inside the call
  // to Load.
  s.timer = formatSettings(f).loadDelay;
}

bool AdMediation::Fill(AdFormat f) {
  float rate = formatSettings(f).fillRate;
  // Rates of 1 and 0 are settled without drawing a random number. A rate of 0.25 fills when the
  // draw is below 0.25.
  return rate >= 1 || (rate > 0 && Random::Value() < rate);
}

void AdMediation::RequestAd(AdFormat f, std::function<void(bool, const std::string&)> done) {
  // The delay is taken now, so a later change of settings does not move a request already waiting.
  requests_.push_back({f, formatSettings(f).loadDelay, std::move(done)});
}

// Each format other than Interstitial raises the rewarded error event, so banner and native
// requests must report through their callback instead. The error is stored first, so handlers can
// read it from lastError.
void AdMediation::Fail(AdFormat f, const std::string& why) {
  lastError_ = why;
  Log::Infof("ads: {} failed: {}", AdFormatName(f), why);
  if (f == AdFormat::Interstitial)
    onInterstitialAdLoadFailedEvent.Invoke();
  else
    onRewardedVideoErrorEvent.Invoke();
}

void AdMediation::ShowInterstitialAd() {
  AdMediation& a = Get();
  if (!a.interstitial_.loaded || a.showing_) {
    a.Fail(AdFormat::Interstitial, a.showing_ ? "an ad is already on screen" : "no ad loaded");
    return;
  }
  a.ShowCard(AdFormat::Interstitial);
  a.onInterstitialAdOpenedEvent.Invoke();
}

void AdMediation::ShowRewardedVideo(RewardedCallbacks cb) {
  if (!rewarded_.loaded || showing_) {
    std::string why = showing_ ? "an ad is already on screen" : "no rewarded video loaded";
    Fail(AdFormat::Rewarded, why);
    // The failure goes to the callbacks just passed in. `rewardedCb_` may belong to the video now
    // on screen and must stay untouched.
    if (cb.failed) engine_.Guard("rewarded video error handler", [&] { cb.failed(why); });
    return;
  }
  rewardedCb_ = std::move(cb);
  ShowCard(AdFormat::Rewarded);
  onRewardedVideoOpenedEvent.Invoke();
  if (rewardedCb_.opened) engine_.Guard("rewarded video opened handler", rewardedCb_.opened);
}

// Callers must have checked that the slot is loaded and that no card is up. A second card would
// save the time scale of 0 set by the first and lose the game's own.
void AdMediation::ShowCard(AdFormat f) {
  Slot& s = slot(f);
  s.loaded = false;
  showing_ = &s;
  showingFormat_ = f;
  earned_ = false;
  card_ = TestAdCard::Build(engine_, f, settings);
  // An unattended card closes when its countdown ends: 5 gives 5 seconds. A countdown of 0 gives
  // 0.1, because an autoClose of 0 would leave the card up.
  if (unattended && settings.autoClose <= 0)
    if (auto* c = card_->GetComponent<TestAdCard>()) c->autoClose = std::max(c->countdown, 0.1f);
  if (settings.autoPause) {
    timeScaleBefore_ = engine_.timeScale;
    audioPausedBefore_ = AudioListener::pause;
    engine_.timeScale = 0;
    AudioListener::pause = true;
  }
  engine_.service<Input>().SetGameInputBlocked(true);
  Log::Infof("ads: showing a test {}", AdFormatName(f));
}

void AdMediation::CountdownFinished() {
  // The reward is only marked here and paid out in CloseAd, so closing before the countdown ends
  // earns nothing.
  if (showing_ && showingFormat_ == AdFormat::Rewarded) earned_ = true;
}

void AdMediation::CloseAd() {
  if (!showing_) return;
  // Copied because a handler below may show another ad, which changes `showingFormat_`; the reload
  // at the end must still be for the ad that closed.
  AdFormat f = showingFormat_;
  showing_ = nullptr;
  if (card_) engine_.Destroy(card_.get());
  card_.reset();
  // The setting is read again, so it must keep the value it had when the card was shown for the
  // saved pair to be put back.
  if (settings.autoPause) {
    engine_.timeScale = timeScaleBefore_;
    AudioListener::pause = audioPausedBefore_;
  }
  engine_.service<Input>().SetGameInputBlocked(false);
  if (f == AdFormat::Interstitial) {
    onInterstitialAdClosedEvent.Invoke();
  } else {
    // Moved out before handlers run, so one that shows another video can store new callbacks
    // without disturbing these. The reset is needed since a moved-from std::function has an
    // unspecified state.
    RewardedCallbacks cb = std::move(rewardedCb_);
    rewardedCb_ = {};
    if (earned_) {
      Log::Infof("ads: reward received: {} {}", settings.rewardAmount, settings.rewardName);
      // Reward handlers run before the closed ones, so a closed handler finds the reward already
      // given.
      onRewardReceivedEvent.Invoke();
      if (cb.rewarded) engine_.Guard("reward handler", cb.rewarded);
    }
    onRewardedVideoClosedEvent.Invoke();
    if (cb.closed) engine_.Guard("rewarded video closed handler", cb.closed);
  }
  // Does nothing if a handler has already asked for this format.
  if (settings.autoLoad) Load(f);
}

void AdMediation::OnAnimate(float, float unscaledDt) {
  // The card outlives scene loads; a scene that sets the time scale as it starts must not run
  // behind it. What it asked for is what the game gets once the card is gone.
  if (showing_ && settings.autoPause && engine_.timeScale != 0) {
    timeScaleBefore_ = engine_.timeScale;
    engine_.timeScale = 0;
  }
  for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded}) {
    Slot& s = slot(f);
    if (!s.loading) continue;
    // Unscaled time is used because the time scale may be 0. The small tolerance below keeps a
    // rounding remainder from costing another frame.
    s.timer -= unscaledDt;
    if (s.timer > 1e-6f) continue;
    s.loading = false;
    if (Fill(f)) {
      // Set before the event, so a loaded handler can show the ad at once.
      s.loaded = true;
      if (f == AdFormat::Interstitial) onInterstitialAdLoadedEvent.Invoke();
    } else {
      // The retry timer is set after the event, so it replaces the delay of a Load made by a
      // failure handler. With the default retryDelay, the next try comes 10 seconds later.
      Fail(f, "no fill");
      // Requested again later, as a real network would be asked again.
      s.loading = true;
      s.timer = settings.retryDelay;
    }
  }
  if (requests_.empty()) return;
  // Due requests are moved out before any handler runs. A handler may call RequestAd, which
  // appends to `requests_` and would upset a loop over it; the new request starts counting on the
  // next call.
  std::vector<Request> due;
  std::erase_if(requests_, [&](Request& r) {
    r.timer -= unscaledDt;
    if (r.timer > 1e-6f) return false;
    due.push_back(std::move(r));
    return true;
  });
  for (auto& r : due) {
    // Chance is drawn when the request falls due, so the fill rate in force at that moment
    // decides.
    bool filled = Fill(r.format);
    if (r.done)
      engine_.Guard("ad request handler", [&] { r.done(filled, filled ? "" : "no fill"); });
  }
}

}  // namespace wh
