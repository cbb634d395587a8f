#pragma once
// The cross-promotion ad manager: the shared interstitial and banner lists the catalogue loader
// fills, and the requests that make an interstitial or banner ready.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

  Ref<GameObject> rateUsDB;  // the rate-us dialog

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

  void RequestInterstitial();
  int interstitialRequests = 0;
  // The rate-us dialog opens only from the app's second start on, and not once rated.
  void ShowRateUsDB();
  void CloseRateUsDB();

  static bool IsAppInstalled(std::string_view bundleID);
  // A catalogue colour: RRGGBB or RRGGBBAA hex digits (either case), "#" or "0x" anywhere
  // removed, white space around the whole; nothing when the text is no such colour.
  static std::optional<Color> hexToColor(std::string_view hex);

 private:
  static PictureRotation& BannerRotation();
  GameObject* BannerObject() const;
  TimedSequence DownloadBanner(std::string url);
};

}  // namespace wh
