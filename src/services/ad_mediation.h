#pragma once
// The ad mediation service: a local ad network serving test ads, so the whole ad flow runs on
// this machine. Interstitials and rewarded videos load after a delay with a fill rate (settings in
// ads.json in the data folder), are shown full screen as a test-ad card, and raise opened,
// closed, reward and error events on the main thread. While a full-screen ad is up the global
// time scale is held at 0, audio is paused and the game's input is blocked (only the card takes
// the pointer); closing gives back the time scale and audio pause that were there before, and
// the input, before any closed handler runs.
#include <functional>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/event_list.h"

namespace wh {

enum class AdFormat { Interstitial, Rewarded, Banner, Native };
const char* AdFormatName(AdFormat f);

struct AdFormatSettings {
  float loadDelay = 2;  // real seconds from request to fill
  float fillRate = 1;   // chance that a request is filled, 0..1
  float countdown = 5;  // seconds the card counts down (the video's length for rewarded)
};

struct AdSettings {
  AdFormatSettings interstitial{2, 1, 3};
  AdFormatSettings rewarded{3, 1, 5};
  AdFormatSettings banner{1, 1, 0};
  AdFormatSettings native{1, 1, 0};
  float retryDelay = 10;  // after a failed load
  bool autoPause = true;
  bool autoLoad = true;  // full-screen formats are requested at initialisation and after each show
  float autoClose = 0;   // > 0: a shown card closes itself after this many real seconds
  int rewardAmount = 1;
  std::string rewardName = "coins";
};

// Reads ads.json: a missing file gives the defaults; a damaged one logs one error and gives them.
AdSettings LoadAdSettings(const std::string& path);

// What a rewarded video reports to the one that showed it.
struct RewardedCallbacks {
  std::function<void()> opened, closed, rewarded;
  std::function<void(const std::string&)> failed;
};

class AdMediation : public EngineService {
 public:
  explicit AdMediation(Engine& e);
  ~AdMediation() override;
  static AdMediation& Get();

  AdSettings settings;
  // Nobody can press close (headless runs): a card closes itself once it may, unless ads.json
  // sets autoClose.
  bool unattended = false;
  // Loads ads.json from the data folder and requests the first full-screen ads. Once per run.
  void Initialize();
  bool initialized() const { return initialized_; }

  // ---- interstitials ----
  static bool IsInterstitialAdLoaded();
  static void ShowInterstitialAd();
  void LoadInterstitial();
  EventList onInterstitialAdLoadedEvent, onInterstitialAdLoadFailedEvent,
      onInterstitialAdOpenedEvent, onInterstitialAdClosedEvent;

  // ---- rewarded videos ----
  bool IsRewardedVideoLoaded() const { return slot(AdFormat::Rewarded).loaded; }
  void ShowRewardedVideo(RewardedCallbacks cb = {});
  void LoadRewardedVideo();
  EventList onRewardedVideoOpenedEvent, onRewardedVideoClosedEvent, onRewardReceivedEvent,
      onRewardedVideoErrorEvent;

  // ---- banners and native ads: one request, answered after the format's delay ----
  void RequestAd(AdFormat f, std::function<void(bool filled, const std::string& error)> done);

  // The full-screen card on screen, if any, and closing it (its button does this).
  bool adOnScreen() const { return showing_ != nullptr; }
  GameObject* card() const { return card_.get(); }
  AdFormat showingFormat() const { return showingFormat_; }
  void CloseAd();
  // The countdown of the card on screen has ended (a rewarded video earns its reward).
  void CountdownFinished();
  const std::string& lastError() const { return lastError_; }

  void OnAnimate(float dt, float unscaledDt) override;

 private:
  struct Slot {
    bool loaded = false, loading = false;
    float timer = 0;  // real seconds until the pending request is answered
  };
  struct Request {
    AdFormat format;
    float timer;
    std::function<void(bool, const std::string&)> done;
  };
  Slot& slot(AdFormat f) { return f == AdFormat::Interstitial ? interstitial_ : rewarded_; }
  const Slot& slot(AdFormat f) const {
    return f == AdFormat::Interstitial ? interstitial_ : rewarded_;
  }
  const AdFormatSettings& formatSettings(AdFormat f) const;
  void Load(AdFormat f);
  bool Fill(AdFormat f);
  void ShowCard(AdFormat f);
  void Fail(AdFormat f, const std::string& why);

  Engine& engine_;
  bool initialized_ = false;
  Slot interstitial_, rewarded_;
  std::vector<Request> requests_;
  Slot* showing_ = nullptr;
  AdFormat showingFormat_ = AdFormat::Interstitial;
  bool earned_ = false;
  RewardedCallbacks rewardedCb_;
  Ref<GameObject> card_;
  float timeScaleBefore_ = 1;  // what the game runs at once the card is gone
  bool audioPausedBefore_ = false;
  std::string lastError_;
};

}  // namespace wh
