#include "services/test_ad_card.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace wh {

WH_COMPONENT(TestAdCard) {
  t.Field("countdown", &TestAdCard::countdown)
      .Field("closeDuringCountdown", &TestAdCard::closeDuringCountdown)
      .Field("autoClose", &TestAdCard::autoClose)
      .Field("countdownText", &TestAdCard::countdownText)
      .Field("closeButton", &TestAdCard::closeButton)
      .Op("Close", &TestAdCard::Close);
}

namespace {
RectTransform* Place(GameObject* o, Vec2 anchorMin, Vec2 anchorMax, Vec2 size, Vec2 pos) {
  auto* rt = o->AddComponent<RectTransform>();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->sizeDelta = size;
  rt->anchoredPosition = pos;
  return rt;
}
Text* Label(GameObject* o, std::string text, int size, TextAnchor align) {
  auto* t = o->AddComponent<Text>();
  t->text = std::move(text);
  t->fontSize = size;
  t->alignment = align;
  t->color = {1, 1, 1, 1};
  return t;
}
}  // namespace

GameObject* TestAdCard::Build(Engine& e, AdFormat format, const AdSettings& s) {
  GameObject* root = e.CreateObject("TestAd");
  e.DontDestroyOnLoad(root);
  root->AddComponent<Canvas>()->sortingOrder = 30000;  // above every game canvas
  auto* scaler = root->AddComponent<CanvasScaler>();
  scaler->referenceResolution = {1280, 720};
  scaler->matchWidthOrHeight = 0.5f;
  Place(root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  root->AddComponent<Image>()->color = {0.08f, 0.08f, 0.12f, 1};  // blocks touches to the game

  GameObject* title = e.CreateObject("Title", root);
  Place(title, {0, 0.5f}, {1, 0.5f}, {0, 80}, {0, 60});
  Label(title, std::string("Test Ad: ") + AdFormatName(format), 48, TextAnchor::MiddleCenter);

  GameObject* note = e.CreateObject("Note", root);
  Place(note, {0, 0.5f}, {1, 0.5f}, {0, 40}, {0, -10});
  Label(note, "Served by the local test network", 24, TextAnchor::MiddleCenter);

  GameObject* count = e.CreateObject("Countdown", root);
  Place(count, {0, 0.5f}, {1, 0.5f}, {0, 40}, {0, -70});
  Text* countText = Label(count, "", 28, TextAnchor::MiddleCenter);

  GameObject* close = e.CreateObject("Close", root);
  Place(close, {1, 1}, {1, 1}, {72, 72}, {-56, -56});
  close->AddComponent<Image>()->color = {0.85f, 0.85f, 0.85f, 1};
  auto* button = close->AddComponent<Button>();
  GameObject* x = e.CreateObject("Label", close);
  Place(x, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  Text* xText = Label(x, "X", 40, TextAnchor::MiddleCenter);
  xText->color = {0.1f, 0.1f, 0.1f, 1};

  auto* card = root->AddComponent<TestAdCard>();
  const AdFormatSettings& f = format == AdFormat::Rewarded ? s.rewarded : s.interstitial;
  card->countdown = f.countdown;
  card->closeDuringCountdown = format == AdFormat::Rewarded;
  card->autoClose = s.autoClose;
  card->countdownText = countText;
  card->closeButton = button;
  button->onClick.AddListener([c = Ref<TestAdCard>(card)] {
    if (c) c->Close();
  });
  card->Refresh();
  return root;
}

void TestAdCard::Refresh() {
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
  elapsed_ += Time::unscaledDeltaTime();
  if (!done_ && elapsed_ + 1e-4f >= countdown) {
    done_ = true;
    if (auto* ads = engine().findService<AdMediation>()) ads->CountdownFinished();
  }
  Refresh();
  if (autoClose > 0 && elapsed_ + 1e-4f >= autoClose) Close();
}

void TestAdCard::Close() {
  if (!done_ && !closeDuringCountdown) return;  // the button is not offered yet
  if (auto* ads = engine().findService<AdMediation>()) ads->CloseAd();
}

}  // namespace wh
