/*
 * Shows the cross-promotion's banner and full-screen interstitial, and a dialog that asks for a
 * rating. Banners go through one picture rotation: a request either drops an entry and asks again,
 * or downloads a picture and then shows it. Interstitials run as a cycle over parallel lists
 * indexed by linkNumber: RequestInterstitial loads a picture, ShowCustomInterstitial puts it on
 * screen with sound and game input off, and a click or cancel undoes that, advances linkNumber and
 * requests the next. The banner gives way whenever the ad service shows its own.
 */
#include "promo/cp_ads_manager.h"

#include "platform/audio/audio_listener.h"
#include "platform/bridge/application.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/ui/image.h"
#include "promo/app_controller_ads.h"
#include "promo/fetch_ads_data.h"

namespace wh {

WH_COMPONENT(CP_AdsManager) {
  t.Field("rateUsDB", &CP_AdsManager::rateUsDB)
      .Field("ratePackage", &CP_AdsManager::ratePackage)
      .Op("RateUs", &CP_AdsManager::RateUs)
      .Op("ShowRateUsDB", &CP_AdsManager::ShowRateUsDB)
      .Op("CloseRateUsDB", &CP_AdsManager::CloseRateUsDB)
      .Op("RequestBanner", &CP_AdsManager::RequestBanner)
      .Op("ShowBanner", &CP_AdsManager::ShowBanner)
      .Op("ShowBannerVisual", &CP_AdsManager::ShowBannerVisual)
      .Op("ClickBanner", &CP_AdsManager::ClickBanner)
      .Op("HideBanner", &CP_AdsManager::HideBanner)
      .Op("ShowInterstitial", &CP_AdsManager::ShowInterstitial)
      .Op("ShowCustomInterstitial", &CP_AdsManager::ShowCustomInterstitial)
      .Op("RequestInterstitial", &CP_AdsManager::RequestInterstitial)
      .Op("LoadingInterstitial", &CP_AdsManager::LoadingInterstitial)
      .Op("ClickInterstitial", &CP_AdsManager::ClickInterstitial)
      .Op("CancelInterstitial", &CP_AdsManager::CancelInterstitial)
      .Op("HideInterstitial", &CP_AdsManager::HideInterstitial);
}

void CP_AdsManager::Awake() {
  engine().DontDestroyOnLoad(gameObject());
  cp = this;
  pictureLimits = FetchAdsData::DefaultLimits(4u << 20);
}

void CP_AdsManager::Update() {
  // Read past the held game input: the back key is how a player closes the ad.
  if (Input::Get().GetBackKeyDownOverGame() && InterstitialShowed)
    Invoke("CancelInterstitial", 0.5f);
  // Tested every frame, because the ad service can raise its flag at any time, also after the
  // banner has gone up.
  if (AppControllerAds::isAdMobBannerShowing) HideBanner();
}

// Built on the first call; every banner method then works on this one object.
PictureRotation& CP_AdsManager::BannerRotation() {
  static PictureRotation r{bannerPackages, bannerLinks,         totalBannerLinks, bannerlinkNumber,
                           bannerShownID,  BannerFirstTime,     LoadedBanner,     BannerShowed,
                           "ShowBanner",   "BannerRefreshTime", "banner"};
  return r;
}

// Null when there are too few children, so callers must test the result. The index must not be
// negative.
GameObject* CP_AdsManager::Child(int index) const {
  Transform* t = transform().childCount() > index ? transform().GetChild(index) : nullptr;
  return t ? t->gameObject() : nullptr;
}

void CP_AdsManager::OnDestroy() {
  RestoreVolumes();  // for sounds that outlive the manager; the camera may be ending too
  // A manager that woke later has already put itself in cp, and the end of an older one must not
  // clear that.
  if (cp == this) cp = nullptr;
}

void CP_AdsManager::RequestBanner() {
  ++bannerRequests;
  if (AppControllerAds::isAdMobBannerShowing) return;
  int dropped = -1;
  std::string url = BannerRotation().Next(&CP_AdsManager::IsAppInstalled, &dropped);
  // An index in dropped means that entry has to go: UpdateBannerList removes it and calls back
  // here for the next. With neither an index nor an address, nothing is started.
  if (dropped >= 0)
    UpdateBannerList(dropped);
  else if (!url.empty())
    StartSequence(BannerRotation().Download(url, pictureLimits, [this] {
      // Tested again on arrival, since the ad service's banner may have come up during the
      // download.
      if (!AppControllerAds::isAdMobBannerShowing && BannerIsLoaded()) ShowBanner();
    }));
}

void CP_AdsManager::ShowBanner() {
  if (bannerHeld) return HideBanner();  // the picture that arrived waits for the next scene
  // A true result from Show asks for the next picture at once.
  if (BannerRotation().Show(*this, BannerObject(), !AppControllerAds::isAdMobBannerShowing))
    RequestBanner();
}

void CP_AdsManager::ShowBannerVisual() {
  if (GameObject* b = BannerObject()) b->SetActive(true);
}

void CP_AdsManager::ClickBanner() {
  BannerRotation().Click();
}

void CP_AdsManager::HideBanner() {
  BannerRotation().Hide(*this, BannerObject());
}

void CP_AdsManager::UpdateBannerList(int index) {
  if (BannerRotation().Drop(index)) HideBanner();
  RequestBanner();
}

// Shows only a picture that is already loaded. Otherwise the call just requests one, and it takes
// a later call to show it.
void CP_AdsManager::ShowInterstitial() {
  if (PreferencesStore::Get().GetString("CPF") != "true") return;
  if (InterstitialIsLoaded())
    ShowCustomInterstitial();
  else
    RequestInterstitial();
}

void CP_AdsManager::ShowCustomInterstitial() {
  if (!InterstitialIsLoaded()) return;
  Silence();
  // Set before the steps that can fail, so that Update accepts the back key even when the panel is
  // incomplete.
  InterstitialShowed = true;
  Input::Get().SetGameInputBlocked(true);
  HideBanner();
  // A step that fails leaves the panel as far as it got; a tap or a close still ends it.
  auto fail = [](const std::string& why) { Log::Infof("Error {}", why); };
  GameObject* panel = Child(2);
  if (!panel) return fail("the cross-promotion object has no interstitial panel (child 2)");
  panel->SetActive(true);
  if (linkNumber < 0 || linkNumber >= static_cast<int>(bgColorsList.size()))
    return fail("no background colour for interstitial " + std::to_string(linkNumber));
  std::optional<Color> colour = hexToColor(bgColorsList[linkNumber]);
  if (!colour) return fail("'" + bgColorsList[linkNumber] + "' is no colour");
  Image* background = panel->GetComponent<Image>();
  Transform* first = panel->transform.childCount() > 0 ? panel->transform.GetChild(0) : nullptr;
  Image* picture = first ? first->gameObject()->GetComponent<Image>() : nullptr;
  if (!background || !picture) return fail("the interstitial panel lacks its images");
  background->color = *colour;
  picture->overrideSprite = LoadedInst;
  picture->preserveAspect = true;
  // The panel has the picture now; LoadedInst is free for the one that RequestInterstitial fetches
  // next.
  LoadedInst = nullptr;
  if (linkNumber < static_cast<int>(interstitialPackages.size()))
    Log::Infof("cross-promotion: interstitial shows {}", interstitialPackages[linkNumber]);
}

void CP_AdsManager::RequestInterstitial() {
  ++interstitialRequests;
  Log::Infof("Problem is here {}  {}", totalInterstitialLinks, linkNumber);
  if (totalInterstitialLinks < 1) return;
  int kept = static_cast<int>(interstitialPackages.size());
  // While the loader examines entries the count is the document's; once it has stopped, an entry
  // it never kept is the end of the rotation too.
  if (linkNumber >= totalInterstitialLinks ||
      (linkNumber >= kept && !FetchAdsData::examiningInterstitials)) {
    if (PreferencesStore::Get().GetString("Repeat") == "true") {
      Log::Info("Repeat is On");
      linkNumber = 0;
    } else {
      Log::Info("Repeat is offf");
      totalInterstitialLinks = 0;
      return;
    }
  }
  // An entry whose picture is still on its way has nothing to check or show yet.
  if (linkNumber < static_cast<int>(interstitalLinks.size()) && linkNumber < kept &&
      IsAppInstalled(interstitialPackages[linkNumber])) {
    Log::Infof("if : {}", linkNumber);
    UpdateIntList(linkNumber);
    return;
  }
  Log::Infof("Interstitial : {}", linkNumber);
  LoadingInterstitial();
}

void CP_AdsManager::LoadingInterstitial() {
  // Cleared first, so that an index without a picture leaves null and not the picture of an
  // earlier entry.
  LoadedInst = nullptr;
  Log::Infof("Interstitial Loaded {}   {}", linkNumber, interstitalLinks.size());
  if (linkNumber >= 0 && linkNumber < static_cast<int>(interstitalLinks.size()))
    LoadedInst = interstitalLinks[linkNumber];
}

// Removing an entry moves the later ones down, so linkNumber already names the next and is not
// advanced: with A, B, C and linkNumber 1, dropping B leaves C at 1. RequestInterstitial may come
// back here for C; each round shortens the lists, so this ends even when every app is installed.
void CP_AdsManager::UpdateIntList(int index) {
  // The lists can differ in length while pictures are on their way, so the index is checked
  // against each one separately.
  auto drop = [index](auto& list) {
    if (index >= 0 && index < static_cast<int>(list.size())) list.erase(list.begin() + index);
  };
  drop(interstitalLinks);
  drop(interstitialPackages);
  drop(bgColorsList);
  totalInterstitialLinks = static_cast<int>(interstitalLinks.size());
  RequestInterstitial();
}

void CP_AdsManager::ClickInterstitial() {
  LoadedInst = nullptr;
  // linkNumber still names the entry on screen here, so the page must be opened before it is
  // advanced below.
  if (linkNumber >= 0 && linkNumber < static_cast<int>(interstitialPackages.size()))
    Application::OpenURL("market://details?id=" + interstitialPackages[linkNumber]);
  else
    Log::Warningf("cross-promotion: the interstitial on screen has left the list; no page opened");
  RestoreSound();
  InterstitialShowed = false;
  Input::Get().SetGameInputBlocked(false);
  ++linkNumber;
  if (!AppControllerAds::isAdMobBannerShowing && BannerIsLoaded()) ShowBanner();
  RequestInterstitial();
  HideInterstitial();
}

void CP_AdsManager::CancelInterstitial() {
  // Advanced before RequestInterstitial, which would otherwise load the picture just closed.
  ++linkNumber;
  LoadedInst = nullptr;
  RestoreSound();
  InterstitialShowed = false;
  Input::Get().SetGameInputBlocked(false);
  if (!AppControllerAds::isAdMobBannerShowing && BannerIsLoaded()) ShowBanner();
  HideInterstitial();
  RequestInterstitial();
}

void CP_AdsManager::HideInterstitial() {
  if (GameObject* panel = Child(2)) panel->SetActive(false);
}

// Mutes the sources found at this moment and notes their volumes for RestoreVolumes; a source
// created later is not affected.
void CP_AdsManager::Silence() {
  for (AudioSource* s : engine().FindObjectsOfType<AudioSource>()) {
    silenced_.emplace_back(s, s->volume);
    s->volume = 0;
  }
}

// Each source gets back the volume it had: an ad must not change the game's mix.
void CP_AdsManager::RestoreVolumes() {
  for (auto& [source, volume] : silenced_)
    if (AudioSource* s = source.get()) s->volume = volume;
  silenced_.clear();
}

// Also switches the main camera's listener on. Without a main camera or a listener on it, only the
// volumes come back.
void CP_AdsManager::RestoreSound() {
  RestoreVolumes();
  if (Camera* cam = Camera::main())
    if (auto* ear = cam->gameObject()->GetComponent<AudioListener>()) ear->SetEnabled(true);
}

void CP_AdsManager::ShowRateUsDB() {
  PreferencesStore& p = PreferencesStore::Get();
  // A preference that was never stored reads as 0, so the dialog stays away until ShowRateUS is
  // set to 1.
  if (p.GetInt("ShowRateUS", 0) == 1 && p.GetInt("Rated", 0) == 0) {
    rateUsDB->SetActive(true);
    Log::Info("cross-promotion: rate-us dialog shown");
  }
}

void CP_AdsManager::CloseRateUsDB() {
  rateUsDB->SetActive(false);
}

void CP_AdsManager::RateUs() {
  Application::OpenURL("market://details?id=" + ratePackage);
  CloseRateUsDB();
}

// "#FF8000" gives red 1, green 128/255 (about 0.5), blue 0 and alpha 1; "0xFF800080" gives the
// same colour with alpha 128/255. Fewer than six digits, or a character that is not hexadecimal in
// a pair that is read, gives no colour.
std::optional<Color> CP_AdsManager::hexToColor(std::string_view hex) {
  std::string digits;
  for (size_t i = 0; i < hex.size(); ++i) {
    if (hex[i] == '#') continue;
    // Only a lower-case "0x" is removed. In "0XFF8000" the X stays, counts as a digit and makes
    // the first pair fail.
    if (hex[i] == '0' && i + 1 < hex.size() && hex[i + 1] == 'x') {
      ++i;
      continue;
    }
    digits += hex[i];
  }
  // Trimmed as a whole: spaces must neither become digits nor count towards the alpha pair.
  size_t a = digits.find_first_not_of(" \t\r\n"), b = digits.find_last_not_of(" \t\r\n");
  digits = a == std::string::npos ? "" : digits.substr(a, b - a + 1);
  // Red, green and blue are the first three pairs; alpha is read only from exactly eight digits,
  // and anything else after the sixth is not looked at, as published catalogues expect.
  if (digits.size() < 6) return std::nullopt;
  // Seven digits give three pairs and full alpha. The length test above keeps every index below
  // within the string.
  size_t pairs = digits.size() == 8 ? 4 : 3;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  float v[4] = {1, 1, 1, 1};
  for (size_t k = 0; k < pairs; ++k) {
    int hi = nibble(digits[2 * k]), lo = nibble(digits[2 * k + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    v[k] = static_cast<float>(hi * 16 + lo) / 255.f;
  }
  return Color{v[0], v[1], v[2], v[3]};
}

bool CP_AdsManager::IsAppInstalled(std::string_view bundleID) {
  if (!AppControllerAds::PutOffLogs) Log::Info(" ********LaunchOtherApp ");
  bool installed = Application::IsAppInstalled(bundleID);
  // Said only when it is so: a line claiming every checked app is installed misleads.
  if (installed) Log::Info("App Is Installed");
  return installed;
}

}  // namespace wh
