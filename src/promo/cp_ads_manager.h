#pragma once
// The cross-promotion ad manager: the shared interstitial and banner lists the catalogue loader
// fills, the full-screen interstitial that rotates over them, the banner that rotates on its
// timer, and the rate-us dialog. Its object survives scene loads; children: 0 the rate-us dialog
// (not used by the code), 1 the banner (an image), 2 the interstitial panel (an image tinted with
// the entry's colour, whose first child shows the picture).
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/net/web_requests.h"
#include "platform/ui/sprite.h"
#include "promo/picture_rotation.h"

namespace wh {

class CP_AdsManager : public Component {
 public:
  // The shared instance (the manager surviving scene loads).
  static inline CP_AdsManager* cp = nullptr;

  // Index-aligned: element k of each belongs to the same catalogue entry.
  static inline std::vector<std::string> interstitialPackages;
  static inline std::vector<std::string> bgColorsList;
  static inline std::vector<SpritePtr> interstitalLinks;
  static inline int totalInterstitialLinks = 0;
  static inline std::vector<std::string> bannerPackages;
  static inline std::vector<std::string> bannerLinks;
  static inline int totalBannerLinks = 0;
  static inline bool BannerShowed = false;
  static inline int bannerlinkNumber = -1;
  static inline int bannerShownID = 0;
  static inline int BannerFirstTime = 0;
  static inline SpritePtr LoadedBanner;
  static inline bool InterstitialShowed = false;
  static inline int linkNumber = 0;  // the current interstitial entry
  static inline SpritePtr LoadedInst;
  // A scene that keeps the banner away (CrossPromoCalls' hideBanner) holds it for its life.
  static inline bool bannerHeld = false;

  Ref<GameObject> rateUsDB;  // the rate-us dialog
  // This game's own store entry, which the rate-us dialog's "Rate" opens.
  std::string ratePackage = "com.nightjarlodge.wakehouse";

  void Awake() override;
  void OnDestroy() override;

  void Update() override;

  // The banner (child 1 of this object, holding an image) rotates every "BannerRefreshTime"
  // seconds.
  void RequestBanner();
  bool BannerIsLoaded() const { return LoadedBanner != nullptr; }
  void ShowBanner();
  void ShowBannerVisual();
  bool BannerShowing() const { return BannerShowed; }
  void ClickBanner();
  void HideBanner();
  void UpdateBannerList(int index);
  WebLimits pictureLimits;
  int bannerRequests = 0;  // calls of RequestBanner, for the log and tests

  // The interstitial, shown only while "CPF" is "true": a tap opens the entry's store page, the
  // close button or the back key (0.5 s later) closes it; either moves on to the next entry.
  void ShowInterstitial();
  void ShowCustomInterstitial();
  bool InterstitialIsLoaded() const { return LoadedInst != nullptr; }
  bool InterstitialShowing() const { return InterstitialShowed; }
  void RequestInterstitial();
  void LoadingInterstitial();
  void UpdateIntList(int index);
  void ClickInterstitial();
  void CancelInterstitial();
  void HideInterstitial();
  int interstitialRequests = 0;  // calls of RequestInterstitial, for tests
  // The rate-us dialog opens only from the app's second start on, and not once rated.
  void ShowRateUsDB();
  void CloseRateUsDB();
  void RateUs();

  static bool IsAppInstalled(std::string_view bundleID);
  // A catalogue colour: RRGGBB or RRGGBBAA hex digits (either case), "#" or "0x" anywhere
  // removed, white space around the whole; nothing when fewer than six digits or a pair read is
  // no hex.
  static std::optional<Color> hexToColor(std::string_view hex);

 private:
  static PictureRotation& BannerRotation();
  GameObject* Child(int index) const;
  GameObject* BannerObject() const { return Child(1); }
  // While the interstitial covers the screen the game's sounds are silent and its input is held.
  void Silence();
  void RestoreSound();
  void RestoreVolumes();
  std::vector<std::pair<Ref<AudioSource>, float>> silenced_;  // with their volumes
};

}  // namespace wh
