/*
 * Runs the catalogue chain as one coroutine, Load, which Start launches after emptying the shared
 * static lists. Each document is fetched, awaited frame by frame, parsed in a background task and
 * then moved by ReadReply into ratingDictionary, where the next one replaces it. KeepEntries
 * filters banner and splash entries into the managers' lists; the interstitial loop also downloads
 * its pictures, one at a time. Addresses, banner and splash counts, and periods pass through the
 * preferences, so an earlier run's values stand in for missing keys. An unreadable document ends
 * the chain, but a failed banner or splash request does not.
 */
#include "promo/fetch_ads_data.h"

#include <filesystem>

#include "platform/bridge/screen.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "promo/cp_ads_manager.h"
#include "promo/picture_download.h"
#include "promo/splash_ads_manager.h"

namespace wh {

WH_COMPONENT(FetchAdsData) {
  t.Field("CPF", &FetchAdsData::CPF)
      .Field("NOIG", &FetchAdsData::NOIG)
      .Field("NOBG", &FetchAdsData::NOBG)
      .Field("NOSG", &FetchAdsData::NOSG)
      .Field("Repeat", &FetchAdsData::Repeat)
      .Field("Category", &FetchAdsData::Category)
      .Field("BgColor", &FetchAdsData::BgColor)
      .Field("IntCrossPromoFirst", &FetchAdsData::IntCrossPromoFirst)
      .Field("NumberOfGames", &FetchAdsData::NumberOfGames)
      .Field("PortIntImage", &FetchAdsData::PortIntImage)
      .Field("landIntImage", &FetchAdsData::landIntImage)
      .Field("BannerRefreshTime", &FetchAdsData::BannerRefreshTime)
      .Field("PortBannerImage", &FetchAdsData::PortBannerImage)
      .Field("landBannerImage", &FetchAdsData::landBannerImage)
      .Field("BannerLinks", &FetchAdsData::BannerLinks)
      .Field("InterstitialLinks", &FetchAdsData::InterstitialLinks)
      .Field("SplashRefreshTime", &FetchAdsData::SplashRefreshTime)
      .Field("PortSplashImage", &FetchAdsData::PortSplashImage)
      .Field("landSplashImage", &FetchAdsData::landSplashImage)
      .Field("SplashLinks", &FetchAdsData::SplashLinks)
      .Field("mainPlistUrl", &FetchAdsData::mainPlistUrl)
      .Field("GameCategoriesList", &FetchAdsData::GameCategoriesList);
}

namespace {

bool Portrait() {
  return Screen::orientation() == ScreenOrientation::Portrait;
}

}  // namespace

// Load waits for one request at a time, so these times add up along the chain. File access is not
// set here; Load decides it from the root address.
WebLimits FetchAdsData::DefaultLimits(size_t maxBytes) {
  WebLimits l;
  l.connectSeconds = 5;
  l.totalSeconds = 15;
  l.lowSpeedBytes = 64;
  l.lowSpeedSeconds = 5;
  l.maxBytes = maxBytes;
  l.maxRedirects = 3;
  return l;
}

std::map<std::string, std::string> FetchAdsData::manipulateXMLString(const std::string& xmlFile) {
  return CatalogueDocument::Read(xmlFile).ToMap();
}

std::string FetchAdsData::Resolve(const std::string& base, const std::string& address) {
  size_t colon = address.find(':');
  size_t slash = address.find('/');
  // A colon before the first slash marks a scheme, while "ads/a:b.png" has its slash first and
  // stays relative. Returning an empty address here also keeps address[0] below valid.
  if (address.empty() || (colon != std::string::npos && colon < slash)) return address;
  size_t schemeEnd = base.find("://");
  if (schemeEnd == std::string::npos) return address;
  if (address[0] == '/') {
    // The search starts after "://". If no slash follows the host, find gives npos and substr
    // keeps the whole base.
    size_t hostEnd = base.find('/', schemeEnd + 3);
    return base.substr(0, hostEnd) + address;
  }
  size_t last = base.rfind('/');
  if (last < schemeEnd + 3) return base + "/" + address;
  return base.substr(0, last + 1) + address;
}

std::string FetchAdsData::RootAddress() const {
  const std::string& dir = engine().options().dataDir;
  if (!dir.empty()) {
    std::string path = (std::filesystem::path(dir) / "promo.json").string();
    std::error_code ec;
    // The error_code form does not throw; a path that cannot be examined counts as no settings
    // file.
    if (std::filesystem::exists(path, ec)) {
      LoadError err;
      auto doc = JsonDocument::Load(path, &err);
      // Faulty settings are logged and passed over, so the scene's address or the shipped
      // catalogue still applies.
      if (!doc)
        Log::Errorf("cross-promotion: settings ignored: {}", err.ToString());
      else if (!doc->root.is_object() || !doc->root.contains("mainPlistUrl") ||
               !doc->root["mainPlistUrl"].is_string())
        Log::Errorf("cross-promotion: settings ignored: {}: expected {{\"mainPlistUrl\": \"...\"}}",
                    path);
      else
        return doc->root["mainPlistUrl"].get<std::string>();
    }
  }
  std::string address = mainPlistUrl.empty() ? "promo/root.plist" : mainPlistUrl;
  if (address.find("://") != std::string::npos) return address;
  // A plain path names a catalogue among the game's assets, wherever they are installed.
  std::string assets = engine().options().assetsDir;
  if (assets.empty()) assets = DefaultAssetsDir();
  return "file://" + std::filesystem::absolute(assets).string() + "/" + address;
}

void FetchAdsData::Start() {
  Log::Infof("{}", NameOf(GameCategoriesList));
  // The lists are static and outlive a scene, so without this a second loader would append to the
  // first one's entries.
  CP_AdsManager::interstitalLinks.clear();
  CP_AdsManager::interstitialPackages.clear();
  CP_AdsManager::bannerLinks.clear();
  CP_AdsManager::bannerPackages.clear();
  CP_AdsManager::bgColorsList.clear();
  SplashAdsManager::splashLinks.clear();
  SplashAdsManager::splashPackages.clear();
  // Load spans many frames, so its object has to survive a scene change in between.
  engine().DontDestroyOnLoad(gameObject());
  PreferencesStore& prefs = PreferencesStore::Get();
  // HasKey is evaluated before SetInt writes: the first start stores 0, and later starts find the
  // key and store 1.
  prefs.SetInt("ShowRateUS", prefs.HasKey("ShowRateUS") ? 1 : 0);
  StartSequence(Load(RootAddress()));
}

// The body is moved out of the reply into a string the task shares, so the task touches no member
// of this component. Afterwards only the reply's other fields, such as url for the log, are of
// use.
void FetchAdsData::StartReading() {
  auto text = std::make_shared<std::string>(std::move(www->body));
  reading_.Start([text, where = www->url] { return CatalogueDocument::Read(*text, where); });
}

// Call only once reading_ is ready. On failure ratingDictionary keeps the previous document.
bool FetchAdsData::ReadReply(const std::string& step) {
  CatalogueDocument doc = reading_.Take();
  if (!doc.ok()) {
    Log::Errorf("cross-promotion: {} document not read, stopping: {}", step, doc.error);
    return false;
  }
  ratingDictionary = std::move(doc);
  return true;
}

// Packages and links are appended in pairs to stay index-aligned. With a count of 3 in a puzzle
// game, where entry 0 is installed and entry 1 is "board", only entry 2 is kept and the total ends
// at 1.
bool FetchAdsData::KeepEntries(const std::string& countKey, const std::string& portKey,
                               const std::string& landKey, bool splash) {
  PreferencesStore& prefs = PreferencesStore::Get();
  const auto& d = ratingDictionary;
  int total = 0;
  // The count comes from the preference, not the document, so Load must store a new count before
  // calling this.
  std::string stored = prefs.GetString(countKey);
  if (!CatalogueDocument::ParseCount(stored, &total)) {
    Log::Errorf("cross-promotion: {}: entry count '{}' is not a whole number, stopping", www->url,
                stored);
    return false;
  }
  auto& packages = splash ? SplashAdsManager::splashPackages : CP_AdsManager::bannerPackages;
  auto& links = splash ? SplashAdsManager::splashLinks : CP_AdsManager::bannerLinks;
  (splash ? SplashAdsManager::totalSplashLinks : CP_AdsManager::totalBannerLinks) = total;
  for (int i = 0; i < total; ++i) {
    std::string n = std::to_string(i), game = "Game" + n, cat = Category + n;
    // A gap in the numbering only skips that entry, whereas a wanted entry without its picture
    // key, below, stops the chain.
    if (!d.Has(game) || !d.Has(cat)) continue;
    bool installed = splash ? SplashAdsManager::IsAppInstalled(d.Value(game))
                            : CP_AdsManager::IsAppInstalled(d.Value(game));
    if (installed || d.Value(cat) != NameOf(GameCategoriesList)) continue;
    // The orientation is read now and fixes which picture is listed; turning the screen later does
    // not change the link.
    std::string pic = (Portrait() ? portKey : landKey) + n;
    if (!d.Has(pic)) {
      Log::Errorf("cross-promotion: {}: entry {} has no '{}', stopping", www->url, i, pic);
      return false;
    }
    packages.push_back(d.Value(game));
    links.push_back(Resolve(root_, d.Value(pic)));
  }
  (splash ? SplashAdsManager::totalSplashLinks : CP_AdsManager::totalBannerLinks) =
      static_cast<int>(links.size());
  return true;
}

// The root is taken by value because the coroutine goes on after its caller's temporary string is
// gone.
TimedSequence FetchAdsData::Load(std::string root) {
  root_ = root;
  PreferencesStore& prefs = PreferencesStore::Get();
  // A local catalogue may name local files; one from the network never may.
  bool local = root.rfind("file:", 0) == 0;
  // The static flag carries the same decision to PictureRotation::Download, which sets its own
  // limits later.
  documentLimits.allowFile = pictureLimits.allowFile = catalogueIsLocal = local;
  // Addresses are resolved against the root document, even those kept in the preferences from an
  // earlier run.
  auto fetch = [&](const std::string& address, const WebLimits& limits) {
    return WebRequests::Get().Fetch(Resolve(root_, address), limits);
  };
  auto stop = [this] {
    finished = true;
    examiningInterstitials = false;
  };

  www = fetch(root, documentLimits);
  while (!www->done) co_await NextFrame();
  if (!www->ok) {
    Log::Infof("Interstial{}", www->error);
    co_return stop();
  }
  StartReading();
  while (!reading_.Ready()) co_await NextFrame();
  if (!ReadReply("root")) co_return stop();
  // A missing key leaves the stored address alone, so that kind is still fetched from where it was
  // last found.
  if (ratingDictionary.Has(InterstitialLinks))
    prefs.SetString("InterstitialLink", ratingDictionary.Value(InterstitialLinks));
  if (ratingDictionary.Has(SplashLinks))
    prefs.SetString("SplashLinks", ratingDictionary.Value(SplashLinks));
  if (ratingDictionary.Has(BannerLinks))
    prefs.SetString("BannerLink", ratingDictionary.Value(BannerLinks));

  // Banner, then splash: a failed request leaves that kind empty and the chain goes on.
  struct Kind {
    const char* name;
    std::string address, countPref, period, port, land;
    bool splash;
  };
  // Build this only after the root's addresses are stored, since the strings are copied here.
  const Kind kinds[] = {{"banner", prefs.GetString("BannerLink"), NOBG, BannerRefreshTime,
                         PortBannerImage, landBannerImage, false},
                        {"splash", prefs.GetString("SplashLinks"), NOSG, SplashRefreshTime,
                         PortSplashImage, landSplashImage, true}};
  // By index: clang 14 at -O1 loses a range-for's place in a local array across the suspensions
  // inside it (the chain then never went past the banner).
  for (size_t i = 0; i < std::size(kinds); ++i) {
    const Kind& k = kinds[i];
    www = fetch(k.address, documentLimits);
    while (!www->done) co_await NextFrame();
    if (www->ok) {
      StartReading();
      while (!reading_.Ready()) co_await NextFrame();
      if (!ReadReply(k.name)) co_return stop();
      // Count and period are stored as text before KeepEntries, which reads the count back;
      // PictureRotation::Show parses the period each time it shows a picture.
      if (ratingDictionary.Has(NumberOfGames))
        prefs.SetString(k.countPref, ratingDictionary.Value(NumberOfGames));
      if (ratingDictionary.Has(k.period))
        prefs.SetString(k.period, ratingDictionary.Value(k.period));
      if (!KeepEntries(k.countPref, k.port, k.land, k.splash)) co_return stop();
    } else {
      Log::Warningf("cross-promotion: {} document failed: {}", k.name, www->error);
    }
    // The banner is requested before the splash document is fetched, and even when its own
    // document failed.
    if (!k.splash) {
      if (CP_AdsManager::cp)
        CP_AdsManager::cp->RequestBanner();
      else
        Log::Errorf("cross-promotion: no CP_AdsManager to request the banner");
    }
  }

  std::string address = prefs.GetString("InterstitialLink");
  www = fetch(address, documentLimits);
  while (!www->done) co_await NextFrame();
  if (!www->ok) {
    Log::Infof("Interstitial ERROR:{}   {}", www->error, address);
    co_return stop();
  }
  StartReading();
  while (!reading_.Ready()) co_await NextFrame();
  if (!ReadReply("interstitial")) co_return stop();
  // No further document is read after this one, so the reference stays good across the waits
  // below.
  const CatalogueDocument& d = ratingDictionary;
  if (d.Has(IntCrossPromoFirst))
    prefs.SetString(CPF, d.Value(IntCrossPromoFirst));
  else
    Log::Infof("Interstitial No Key");
  if (d.Has(Repeat)) prefs.SetString(Repeat, d.Value(Repeat));
  int count = 0;
  // Unlike banner and splash, no stored count stands in here: the document itself must carry one.
  if (!d.Has(NumberOfGames) || !CatalogueDocument::ParseCount(d.Value(NumberOfGames), &count)) {
    Log::Errorf("cross-promotion: {}: no whole '{}', no interstitial entries", www->url,
                NumberOfGames);
    co_return stop();
  }
  // Checked before any entry is taken, so a gap yields no interstitials instead of part of them: a
  // count of 3 needs Category0 to Category2.
  for (int i = 0; i < count; ++i)
    if (!d.Has(Category + std::to_string(i))) {
      Log::Errorf("cross-promotion: {}: entry {} has no '{}', no interstitial entries", www->url, i,
                  Category + std::to_string(i));
      co_return stop();
    }
  prefs.SetString(NOIG, d.Value(NumberOfGames));
  myLocalCounter = 0;
  // Provisional: this is the document's count until the loop has gone through it and replaces it
  // with the number of pictures kept.
  CP_AdsManager::totalInterstitialLinks = count;
  examiningInterstitials = true;

  auto& packages = CP_AdsManager::interstitialPackages;
  auto& colours = CP_AdsManager::bgColorsList;
  auto& pictures = CP_AdsManager::interstitalLinks;
  for (;;) {
    std::string n = std::to_string(myLocalCounter), game = "Game" + n, cat = Category + n;
    if (!d.Has(game) || !d.Has(cat)) break;
    if (!CP_AdsManager::IsAppInstalled(d.Value(game)) &&
        d.Value(cat) == NameOf(GameCategoriesList)) {
      std::string pic = (Portrait() ? PortIntImage : landIntImage) + n;
      if (!d.Has(BgColor + n) || !d.Has(pic)) {
        Log::Errorf("cross-promotion: {}: entry {} has no '{}', stopping", www->url, myLocalCounter,
                    d.Has(pic) ? BgColor + n : pic);
        co_return stop();
      }
      // During the download below, packages and colours already hold this entry but pictures does
      // not, so an index taken from the longer lists may have no picture yet.
      packages.push_back(d.Value(game));
      colours.push_back(d.Value(BgColor + n));
      PictureDownload picture(Resolve(root_, d.Value(pic)), pictureLimits);
      while (!picture.Done()) co_await NextFrame();
      if (SpritePtr sprite = picture.sprite) {
        pictures.push_back(sprite);
        // The first picture is enough to request the interstitial; the remaining ones load behind
        // it.
        if (pictures.size() == 1) {
          if (CP_AdsManager::cp)
            CP_AdsManager::cp->RequestInterstitial();
          else
            Log::Errorf("cross-promotion: no CP_AdsManager to request the interstitial");
        }
      } else {
        // A blank ad that opens a store page helps nobody: the entry leaves the rotation.
        Log::Warningf("cross-promotion: picture of {} left out: {}", d.Value(game), picture.error);
        // Both were pushed before the download, so both must go to keep the three lists aligned.
        packages.pop_back();
        colours.pop_back();
      }
      ++myLocalCounter;
      Log::Infof("{}Assigning Count check ", pictures.size());
    } else {
      // Skipped entries advance the counter too, as it numbers the document's entries and not the
      // kept ones.
      ++myLocalCounter;
    }
    // With a count of 4, one app installed and one picture failed, the counter reaches 4 with two
    // pictures and the total becomes 2.
    if (myLocalCounter >= CP_AdsManager::totalInterstitialLinks) {
      CP_AdsManager::totalInterstitialLinks = static_cast<int>(pictures.size());
      break;
    }
  }
  stop();
}

}  // namespace wh
