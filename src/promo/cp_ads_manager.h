#pragma once
// The cross-promotion ad manager: the shared interstitial and banner lists the catalogue loader
// fills, and the requests that make an interstitial or banner ready.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/ui/sprite.h"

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

  Ref<GameObject> rateUsDB;  // the rate-us dialog

  void Awake() override;
  void OnDestroy() override;

  void RequestBanner();
  void RequestInterstitial();
  int bannerRequests = 0;
  int interstitialRequests = 0;
  // The rate-us dialog opens only from the app's second start on, and not once rated.
  void ShowRateUsDB();
  void CloseRateUsDB();

  static bool IsAppInstalled(std::string_view bundleID);
  // A catalogue colour: RRGGBB or RRGGBBAA hex digits (either case), "#" or "0x" anywhere
  // removed, white space around the whole; nothing when the text is no such colour.
  static std::optional<Color> hexToColor(std::string_view hex);
};

}  // namespace wh
