#pragma once
// The cross-promotion catalogue loader: when it starts it fetches the root, banner, splash and
// interstitial documents one after the other, keeps the entries of this game's category whose
// apps are not installed, downloads the interstitial pictures and fills the shared lists of
// CP_AdsManager and SplashAdsManager. Some values are kept in the preferences for the managers.
#include <map>
#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/net/web_requests.h"
#include "platform/ui/sprite.h"
#include "promo/background_task.h"
#include "promo/catalogue_document.h"
#include "promo/game_categories.h"

namespace wh {

class FetchAdsData : public Component {
 public:
  std::string CPF = "CPF";
  std::string NOIG = "NumberOfInterstitialGamesVar";
  std::string NOBG = "NumberOfBannerGamesVar";
  std::string NOSG = "NumberOfSplashGamesVar";
  std::string Repeat = "Repeat";
  std::string Category = "Category";
  std::string BgColor = "BgColor";
  std::string IntCrossPromoFirst = "IntCrossPromoFirst";
  std::string NumberOfGames = "NumberOfGames";
  std::string PortIntImage = "PortIntImage", landIntImage = "landIntImage";
  std::string BannerRefreshTime = "BannerRefreshTime";
  std::string PortBannerImage = "PortBannerImage", landBannerImage = "landBannerImage";
  std::string BannerLinks = "BannerLinks";
  std::string InterstitialLinks = "InterstitialLinks";
  std::string SplashRefreshTime = "SplashRefreshTime";
  std::string PortSplashImage = "PortSplashImage", landSplashImage = "landSplashImage";
  std::string SplashLinks = "SplashLinks";
  // Address of the root document: http(s), file://, or a path within the game's assets (the
  // shipped catalogue is "promo/root.plist", also taken when empty). The data folder's promo.json
  // ({"mainPlistUrl": "..."}) overrides it.
  std::string mainPlistUrl;
  gameCategories GameCategoriesList = gameCategories::puzzle;
  std::shared_ptr<WebReply> www;
  CatalogueDocument ratingDictionary;  // the last document read
  int myLocalCounter = 0;

  // Limits of every document and picture request (tests shorten them).
  WebLimits documentLimits = DefaultLimits(CatalogueDocument::kMaxBytes);
  WebLimits pictureLimits = DefaultLimits(4u << 20);
  // The chain has ended (finished or stopped).
  bool finished = false;

  void Start() override;
  void OnDestroy() override { examiningInterstitials = false; }

  // The map from key to value of one document; empty when the document cannot be read.
  static std::map<std::string, std::string> manipulateXMLString(const std::string& xmlFile);
  // `address` as fetched from a document found at `base`: an address without a scheme is taken
  // relative to the folder of `base`.
  static std::string Resolve(const std::string& base, const std::string& address);
  // The root address the loader would use (settings file, scene value, shipped catalogue).
  std::string RootAddress() const;

  // The loaded catalogue is a local one (file://): its pictures may be local files too.
  static inline bool catalogueIsLocal = false;
  // A loader is examining interstitial entries: the lists may still grow.
  static inline bool examiningInterstitials = false;
  // The limits of the game's requests for a reply of at most `maxBytes`.
  static WebLimits DefaultLimits(size_t maxBytes);

 private:
  TimedSequence Load(std::string root);
  // Starts reading the document behind `www` beside the frames: a document near the cap takes
  // milliseconds to read. Load waits for `reading_`, then ReadReply takes it.
  void StartReading();
  // The document read when it is sound; else logs why and false (the chain stops).
  bool ReadReply(const std::string& step);
  // Banner or splash entries; false when the step must stop.
  bool KeepEntries(const std::string& countKey, const std::string& portKey,
                   const std::string& landKey, bool splash);
  std::string root_;
  BackgroundTask<CatalogueDocument> reading_;
};

}  // namespace wh
