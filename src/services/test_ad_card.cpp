/*
 * Builds a full-screen test ad and runs its countdown. Build creates the objects and connects them
 * to the card; Update then advances the time, reports the end of the countdown to the ad service
 * once, and refreshes the text and the button. Close only asks the service to close the ad; the
 * card does not destroy its own objects.
 */
#include "services/test_ad_card.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_builder.h"

namespace wh {

WH_COMPONENT(TestAdCard) {
  t.Field("countdown", &TestAdCard::countdown)
      .Field("closeDuringCountdown", &TestAdCard::closeDuringCountdown)
      .Field("autoClose", &TestAdCard::autoClose)
      .Field("countdownText", &TestAdCard::countdownText)
      .Field("closeButton", &TestAdCard::closeButton)
      .Op("Close", &TestAdCard::Close);
}

GameObject* TestAdCard::Build(Engine& e, AdFormat format, const AdSettings& s) {
  GameObject* root = e.CreateObject("TestAd");
  // Keeps the ad alive if a scene is loaded while it is open.
  e.DontDestroyOnLoad(root);
  root->AddComponent<Canvas>()->sortingOrder = 30000;  // above every game canvas
  auto* scaler = root->AddComponent<CanvasScaler>();
  scaler->referenceResolution = {1280, 720};
  scaler->matchWidthOrHeight = 0.5f;
  PlaceRect(root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  root->AddComponent<Image>()->color = {0.08f, 0.08f, 0.12f, 1};  // blocks touches to the game

  GameObject* title = e.CreateObject("Title", root);
  PlaceRect(title, {0, 0.5f}, {1, 0.5f}, {0, 80}, {0, 60});
  AddLabel(title, std::string("Test Ad: ") + AdFormatName(format), 48)->color = {1, 1, 1, 1};

  GameObject* note = e.CreateObject("Note", root);
  PlaceRect(note, {0, 0.5f}, {1, 0.5f}, {0, 40}, {0, -10});
  AddLabel(note, "Served by the local test network", 24)->color = {1, 1, 1, 1};

  GameObject* count = e.CreateObject("Countdown", root);
  PlaceRect(count, {0, 0.5f}, {1, 0.5f}, {0, 40}, {0, -70});
  Text* countText = AddLabel(count, "", 28);
  countText->color = {1, 1, 1, 1};

  GameObject* close = e.CreateObject("Close", root);
  // Anchored to the top-right corner: with a centred pivot, an offset of 56 less half the size of
  // 72 leaves a margin of 20.
  PlaceRect(close, {1, 1}, {1, 1}, {72, 72}, {-56, -56});
  close->AddComponent<Image>()->color = {0.85f, 0.85f, 0.85f, 1};
  auto* button = close->AddComponent<Button>();
  GameObject* x = e.CreateObject("Label", close);
  PlaceRect(x, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  Text* xText = AddLabel(x, "X", 40);
  xText->color = {0.1f, 0.1f, 0.1f, 1};

  auto* card = root->AddComponent<TestAdCard>();
  // Every format other than Rewarded takes the interstitial settings.
  const AdFormatSettings& f = format == AdFormat::Rewarded ? s.rewarded : s.interstitial;
  card->countdown = f.countdown;
  card->closeDuringCountdown = format == AdFormat::Rewarded;
  card->autoClose = s.autoClose;
  card->countdownText = countText;
  card->closeButton = button;
  button->onClick.AddListener([c = Ref<TestAdCard>(card)] {
    if (c) c->Close();
  });
  // Fills in the countdown text and button state now, rather than leaving them unset until the
  // first Update.
  card->Refresh();
  return root;
}

void TestAdCard::Refresh() {
  // The seconds are rounded up, so 4.2 left reads as 5. The small subtraction absorbs float error:
  // 3.0005 reads as 3, not 4.
  float left = std::max(0.f, countdown - elapsed_);
  if (countdownText) {
    if (done_)
      countdownText->text = closeDuringCountdown ? "Reward earned" : "";
    else
      countdownText->text = fmt::format("{} in {}", closeDuringCountdown ? "Reward" : "Close",
                                        static_cast<int>(std::ceil(left - 1e-3f)));
  }
  if (closeButton) closeButton->interactable = done_ || closeDuringCountdown;
}

void TestAdCard::Update() {
  // Unscaled time keeps the countdown running while the game is paused by its time scale.
  elapsed_ += Time::unscaledDeltaTime();
  // done_ makes the report to the service happen once.
  if (!done_ && elapsed_ + 1e-4f >= countdown) {
    done_ = true;
    if (auto* ads = engine().findService<AdMediation>()) ads->CountdownFinished();
  }
  Refresh();
  // Zero or less turns automatic closing off. Close still refuses during an interstitial's
  // countdown, so with autoClose 2 and countdown 5 this asks every frame from 2 s and succeeds at
  // 5 s.
  if (autoClose > 0 && elapsed_ + 1e-4f >= autoClose) Close();
}

void TestAdCard::Close() {
  if (!done_ && !closeDuringCountdown) return;  // the button is not offered yet
  if (auto* ads = engine().findService<AdMediation>()) ads->CloseAd();
}

}  // namespace wh
