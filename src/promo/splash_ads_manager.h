#pragma once
// The splash cross-promotion: a picture of the maker's other apps on SplashObject, swapped every
// "SplashRefreshTime" seconds; the next picture downloads while one is on screen, entries whose
// app got installed are dropped, and a tap opens the store page of the app on screen.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/net/web_requests.h"
#include "platform/ui/sprite.h"
#include "promo/picture_rotation.h"

namespace wh {

class SplashAdsManager : public Component {
 public:
  static inline bool SplashShowed = false;
  static inline int SplashlinkNumber = -1;
  static inline int SplashShownID = 0;
  static inline int SplashFirstTime = 0;
  static inline SpritePtr LoadedSplash;
  // The instance created last.
  static inline SplashAdsManager* cp = nullptr;
  // Index-aligned: element k of each belongs to the same catalogue entry.
  static inline std::vector<std::string> splashPackages;
  static inline std::vector<std::string> splashLinks;
  static inline int totalSplashLinks = 0;

  Ref<GameObject> SplashObject;  // holds the Image the picture goes on
  // Starts the rotation by itself once the catalogue loader has filled the splash lists.
  bool rotateOnStart = false;
  WebLimits pictureLimits;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void RequestSplash();
  bool SplashIsLoaded() const { return LoadedSplash != nullptr; }
  void ShowSplash();
  void ShowSplashVisual();
  bool SplashShowing() const { return SplashShowed; }
  void ClickSplash();
  void HideSplash();
  void UpdateSplashList(int index);

  static bool IsAppInstalled(std::string_view bundleID);

 private:
  static PictureRotation& Rotation();
  TimedSequence RotateWhenFilled();
};

}  // namespace wh
