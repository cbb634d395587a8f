/*
 * Requests one banner when the component starts and, once that succeeds, shows it as a strip made
 * of ordinary UI objects. The reply sets loaded_, which gates the rest: ShowBanner does nothing
 * before it, and OnEnable relies on it to bring the banner back after a disable. The strip is
 * built on the first show and afterwards only switched on and off.
 */
#include "services/banner_ad_control.h"

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_builder.h"
#include "services/ad_mediation.h"

namespace wh {

void Codec<BannerAdControl::Position>::Read(BannerAdControl::Position& v, const json& j,
                                            RefResolver&) {
  // The match is exact and case-sensitive. Any other value, including one that is not a string,
  // ends in the FieldError rather than in a default.
  if (j == "Top")
    v = BannerAdControl::Position::Top;
  else if (j == "Bottom")
    v = BannerAdControl::Position::Bottom;
  else
    throw FieldError("expected \"Top\" or \"Bottom\"");
}

WH_COMPONENT(BannerAdControl) {
  t.Field("position", &BannerAdControl::position)
      .Field("size", &BannerAdControl::size)
      .Field("showOnLoad", &BannerAdControl::showOnLoad)
      .Field("onAdLoaded", &BannerAdControl::onAdLoaded)
      .Field("onAdFailed", &BannerAdControl::onAdFailed)
      .Field("onAdShown", &BannerAdControl::onAdShown)
      .Field("onAdHidden", &BannerAdControl::onAdHidden)
      .Op("ShowBanner", &BannerAdControl::ShowBanner)
      .Op("HideBanner", &BannerAdControl::HideBanner);
}

void BannerAdControl::Start() {
  requested_ = true;
  // The reply can come after this component is gone, so the callback holds a Ref and tests it
  // before touching any member.
  AdMediation::Get().RequestAd(AdFormat::Banner,
                               [self = Ref<BannerAdControl>(this)](bool ok, const std::string&) {
                                 if (!self) return;
                                 if (!ok) {
                                   self->onAdFailed.Invoke();
                                   return;
                                 }
                                 self->loaded_ = true;
                                 self->onAdLoaded.Invoke();
                                 // A load that finishes while the component is disabled is only
                                 // recorded; the next OnEnable shows the banner.
                                 if (self->showOnLoad && self->isActiveAndEnabled())
                                   self->ShowBanner();
                               });
}

void BannerAdControl::Build() {
  Engine& e = engine();
  // A root canvas spans the screen; the strip is a rectangle inside it, so only the strip is
  // drawn and takes the pointer.
  GameObject* b = e.CreateObject("TestBanner", gameObject());
  b->AddComponent<Canvas>()->sortingOrder = 20000;
  auto* scaler = b->AddComponent<CanvasScaler>();
  scaler->referenceResolution = {1280, 720};
  scaler->matchWidthOrHeight = 0.5f;
  PlaceRect(b, {0, 0}, {1, 1});
  // The same y is used for anchor and pivot, so the strip extends inward from its edge: at the
  // bottom y is 0 and the default height of 50 covers 0 to 50 above the edge.
  float y = position == Position::Top ? 1.f : 0.f;
  GameObject* strip = e.CreateObject("Strip", b);
  RectTransform* rt = PlaceRect(strip, {0.5f, y}, {0.5f, y}, size);
  rt->pivot = {0.5f, y};
  strip->AddComponent<Image>()->color = {0.95f, 0.85f, 0.3f, 1};
  AddLabel(AddRectChild(strip, "Label", {0, 0}, {1, 1}), "Test Banner", 20)->color = {0.15f, 0.13f,
                                                                                      0.1f, 1};
  banner_ = b;
}

void BannerAdControl::ShowBanner() {
  if (!loaded_) return;
  if (!banner_) Build();
  // Calling this with the banner already up still raises onAdShown, while HideBanner raises its
  // event only on a real change.
  if (!banner_->activeSelf()) banner_->SetActive(true);
  onAdShown.Invoke();
}

void BannerAdControl::HideBanner() {
  if (!banner_ || !banner_->activeSelf()) return;
  banner_->SetActive(false);
  onAdHidden.Invoke();
}

void BannerAdControl::OnEnable() {
  // With showOnLoad set, enabling the component again also shows a banner that HideBanner had put
  // away.
  if (loaded_ && showOnLoad) ShowBanner();
}

void BannerAdControl::OnDisable() {
  HideBanner();
}

}  // namespace wh
