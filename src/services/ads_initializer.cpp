/*
 * Brings up ad mediation, first asking the player to accept when the dialog is enabled and no
 * acceptance is stored. Awake claims the shared instance and hooks the service's events, then
 * either initialises at once or builds the dialog and stops there; in that case AcceptPrivacy
 * carries on to the initialisation. The dialog's buttons reach the component through the op names
 * registered here, so the two sets of strings must match.
 */
#include "services/ads_initializer.h"

#include "platform/bridge/application.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_builder.h"
#include "services/ad_mediation.h"

namespace wh {

WH_COMPONENT(AdsInitializer) {
  t.Field("enablePrivacyDialog", &AdsInitializer::enablePrivacyDialog)
      .Field("privacyPolicyUrl", &AdsInitializer::privacyPolicyUrl)
      .Field("termsOfServiceUrl", &AdsInitializer::termsOfServiceUrl)
      .Field("onInterstitialOpened", &AdsInitializer::onInterstitialOpened)
      .Field("onInterstitialClosed", &AdsInitializer::onInterstitialClosed)
      .Field("onRewardedVideoOpened", &AdsInitializer::onRewardedVideoOpened)
      .Field("onRewardedVideoClosed", &AdsInitializer::onRewardedVideoClosed)
      .Op("AcceptPrivacy", &AdsInitializer::AcceptPrivacy)
      .Op("OpenPrivacyPolicy", &AdsInitializer::OpenPrivacyPolicy)
      .Op("OpenTermsOfService", &AdsInitializer::OpenTermsOfService);
}

namespace {
// Written by AcceptPrivacy and read by Awake; with another key, players who had already accepted
// would be asked again.
constexpr const char* kAcceptedKey = "AdsPrivacyAccepted";
}  // namespace

void AdsInitializer::Awake() {
  // A duplicate leaves before Relay, so it hooks no events and its OnDestroy has nothing to
  // remove.
  if (instance && instance.get() != this) {
    engine().Destroy(gameObject());
    return;
  }
  instance = this;
  if (gameObject()->parent())
    Log::Warning("ads: the ads initialiser should be a root object to outlive scene loads");
  else
    engine().DontDestroyOnLoad(gameObject());
  // Hooked before either path below, so the listeners are in place by the time Initialize runs.
  Relay();
  if (enablePrivacyDialog && PreferencesStore::Get().GetInt(kAcceptedKey, 0) != 1) {
    ShowPrivacyDialog();
    return;
  }
  AdMediation::Get().Initialize();
}

void AdsInitializer::Relay() {
  AdMediation& ads = AdMediation::Get();
  Ref<AdsInitializer> self(this);
  for (auto link : {std::pair{&ads.onInterstitialAdOpenedEvent, &onInterstitialOpened},
                    std::pair{&ads.onInterstitialAdClosedEvent, &onInterstitialClosed},
                    std::pair{&ads.onRewardedVideoOpenedEvent, &onRewardedVideoOpened},
                    std::pair{&ads.onRewardedVideoClosedEvent, &onRewardedVideoClosed}}) {
    // Points into this component, which is why the listener tests self before it touches the list.
    EventList* to = link.second;
    relays_.emplace_back(link.first, link.first->AddListener([self, to] {
      if (self) to->Invoke();
    }));
  }
}

void AdsInitializer::OnDestroy() {
  // The lists belong to the service, so listeners left there would stay after this component is
  // gone.
  for (auto& [list, id] : relays_) list->RemoveListener(id);
  relays_.clear();
}

void AdsInitializer::ShowPrivacyDialog() {
  GameObject* root = AddRectChild(gameObject(), "AdsPrivacyDialog", {0, 0}, {1, 1});
  root->AddComponent<Canvas>()->sortingOrder = 29000;
  root->AddComponent<Image>()->color = {0, 0, 0, 0.85f};
  AddLabel(AddRectChild(root, "Message", {0.1f, 0.55f}, {0.9f, 0.8f}),
           "This game shows ads. Read how your data is used before you go on.", 28)
      ->color = {1, 1, 1, 1};
  struct Entry {
    const char* name;
    const char* label;
    const char* op;
    float x0, x1;
  };
  // Each button is 0.25 wide with a gap of 0.025 to the next, as from 0.35 to 0.375.
  for (const Entry& b : {Entry{"Privacy", "Privacy policy", "OpenPrivacyPolicy", 0.1f, 0.35f},
                         Entry{"Terms", "Terms of service", "OpenTermsOfService", 0.375f, 0.625f},
                         Entry{"Accept", "Accept", "AcceptPrivacy", 0.65f, 0.9f}}) {
    GameObject* o = AddRectChild(root, b.name, {b.x0, 0.3f}, {b.x1, 0.42f});
    o->AddComponent<Image>()->color = {0.9f, 0.9f, 0.9f, 1};
    auto* button = o->AddComponent<Button>();
    AddLabel(AddRectChild(o, "Label", {0, 0}, {1, 1}), b.label, 24);
    std::string op = b.op;
    button->onClick.AddListener([self = Ref<AdsInitializer>(this), op] {
      if (self) TypeRegistry::Call(self.get(), op);
    });
  }
  // Kept so that AcceptPrivacy can remove the whole dialog through its root.
  dialog_ = root;
}

void AdsInitializer::AcceptPrivacy() {
  PreferencesStore::Get().SetInt(kAcceptedKey, 1);
  // As a registered op this can also run with no dialog showing; the ads are initialised either
  // way.
  if (dialog_) engine().Destroy(dialog_.get());
  dialog_.reset();
  AdMediation::Get().Initialize();
}

void AdsInitializer::OpenPrivacyPolicy() {
  // With no address set, the button does nothing.
  if (!privacyPolicyUrl.empty()) Application::OpenURL(privacyPolicyUrl);
}

void AdsInitializer::OpenTermsOfService() {
  if (!termsOfServiceUrl.empty()) Application::OpenURL(termsOfServiceUrl);
}

}  // namespace wh
