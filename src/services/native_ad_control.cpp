/*
 * Requests one native ad at start and, on success, builds a card beneath this object from the
 * title and body fields. The card's button leads to AdClicked, which logs and raises onAdClicked.
 * A failed request raises onAdFailed and leaves the slot without a card.
 */
#include "services/native_ad_control.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_builder.h"
#include "services/ad_mediation.h"

namespace wh {

WH_COMPONENT(NativeAdControl) {
  t.Field("title", &NativeAdControl::title)
      .Field("body", &NativeAdControl::body)
      .Field("onAdLoaded", &NativeAdControl::onAdLoaded)
      .Field("onAdFailed", &NativeAdControl::onAdFailed)
      .Field("onAdClicked", &NativeAdControl::onAdClicked)
      .Op("AdClicked", &NativeAdControl::AdClicked);
}

void NativeAdControl::Start() {
  AdMediation::Get().RequestAd(AdFormat::Native,
                               [self = Ref<NativeAdControl>(this)](bool ok, const std::string&) {
                                 if (!self) return;
                                 if (!ok) {
                                   self->onAdFailed.Invoke();
                                   return;
                                 }
                                 self->loaded_ = true;
                                 // The card is built before the event goes out, so listeners of
                                 // onAdLoaded already find it through card().
                                 self->Build();
                                 self->onAdLoaded.Invoke();
                               });
}

void NativeAdControl::Build() {
  // The number pairs are lower-left and upper-right anchors, as fractions of the parent. The card
  // fills the slot, and on a card 300 wide the title runs from 48 to 294.
  GameObject* card = AddRectChild(gameObject(), "TestNativeAd", {0, 0}, {1, 1});
  card->AddComponent<Image>()->color = {0.97f, 0.97f, 0.95f, 1};
  AddLabel(AddRectChild(card, "Badge", {0.02f, 0.78f}, {0.14f, 0.96f}), "Ad", 16,
           TextAnchor::MiddleCenter);
  // The title and body are read once, here; changing the fields after the card is built does not
  // alter it.
  AddLabel(AddRectChild(card, "Title", {0.16f, 0.7f}, {0.98f, 0.96f}), title, 22,
           TextAnchor::MiddleLeft);
  AddLabel(AddRectChild(card, "Body", {0.04f, 0.3f}, {0.96f, 0.68f}), body, 16,
           TextAnchor::UpperLeft);
  GameObject* cta = AddRectChild(card, "Action", {0.6f, 0.05f}, {0.96f, 0.27f});
  cta->AddComponent<Image>()->color = {0.2f, 0.5f, 0.9f, 1};
  // The button's listener keeps a Ref, so a click after this component is gone does nothing.
  cta->AddComponent<Button>()->onClick.AddListener([self = Ref<NativeAdControl>(this)] {
    if (self) self->AdClicked();
  });
  AddLabel(AddRectChild(cta, "Label", {0, 0}, {1, 1}), "Open", 18, TextAnchor::MiddleCenter)
      ->color = {1, 1, 1, 1};
  card_ = card;
}

// Scene data can call this too, and loaded_ is not checked, so the event can be raised without a
// card.
void NativeAdControl::AdClicked() {
  Log::Info("ads: test native ad clicked");
  onAdClicked.Invoke();
}

}  // namespace wh
