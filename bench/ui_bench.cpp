// User interface: building the draw list of a busy screen, laying out text, hit-testing.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/core/log.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace {

using namespace wh;

// A canvas of 20 panels, each with 8 images and a label: 200 drawn elements.
struct Screen {
  // Initialized before the constructor body runs, so CreateObject already has an engine, which
  // then lives as long as the Screen.
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  Screen() {
    Log::SetStderr(false);
    GameObject* canvas = engine->CreateObject("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>()->referenceResolution = {1280, 720};
    for (int p = 0; p < 20; ++p) {
      GameObject* panel = engine->CreateObject("Panel", canvas);
      auto* r = panel->AddComponent<RectTransform>();
      // Five columns and four rows centred on zero: panel 7 is column 2, row 1, at (0, -75). Steps
      // of 200 by 150 leave gaps of 20 and 10 between panels of 180 by 140.
      r->anchoredPosition = {static_cast<float>(p % 5) * 200 - 400,
                             static_cast<float>(p / 5) * 150 - 225};
      r->sizeDelta = {180, 140};
      panel->AddComponent<Image>()->sprite = UISystem::Get().sprite("builtin:panel");
      for (int i = 0; i < 8; ++i) {
        GameObject* icon = engine->CreateObject("Icon", panel);
        auto* ir = icon->AddComponent<RectTransform>();
        ir->sizeDelta = {16, 16};
        // Offsets run evenly from -70 to 70, so the row is centred, with 4 units between icons 16
        // wide.
        ir->anchoredPosition = {static_cast<float>(i) * 20 - 70, -50};
        icon->AddComponent<Image>();
      }
      GameObject* label = engine->CreateObject("Label", panel);
      auto* lr = label->AddComponent<RectTransform>();
      // With the anchors at opposite corners and a zero sizeDelta, the label takes its panel's
      // full size, 180 by 140.
      lr->anchorMin = {0, 0};
      lr->anchorMax = {1, 1};
      lr->sizeDelta = {0, 0};
      auto* t = label->AddComponent<Text>();
      t->text = "Días left: 3 — the quick brown fox";
      t->fontSize = 18;
    }
  }
};

void BM_UIBuildDrawList(benchmark::State& state) {
  // Built before the loop, so its setup is not timed. The loop reaches the UI through
  // UISystem::Get() and never names s, which must still outlive it.
  Screen s;
  for (auto _ : state) {
    UIDrawList list = UISystem::Get().BuildDrawList();
    // Makes the result count as used, so the build cannot be optimized away. The list dies at the
    // end of each pass, so freeing it is timed too.
    benchmark::DoNotOptimize(list.cmds.data());
  }
}
BENCHMARK(BM_UIBuildDrawList);

void BM_UIRaycast(benchmark::State& state) {
  Screen s;
  // One unit off the middle of the 1280 by 720 reference resolution on both axes.
  for (auto _ : state) benchmark::DoNotOptimize(UISystem::Get().Raycast({641, 359}));
}
BENCHMARK(BM_UIRaycast);

void BM_UITextLayout(benchmark::State& state) {
  Screen s;
  // Font lookup, settings and string stay outside the loop, which leaves Layout and the release of
  // its result to be timed.
  auto font = UISystem::Get().font("DejaVuSans");
  TextSettings ts;
  ts.pixelSize = 24;
  ts.alignment = TextAnchor::MiddleCenter;
  std::string text =
      "You wake in a house that is not yours. Find the keys, open the doors and get out "
      "before she finds you. Días: 5";
  for (auto _ : state) {
    TextLayout l = font->Layout(text, Rect{0, 0, 400, 300}, ts);
    benchmark::DoNotOptimize(l.glyphs.data());
  }
}
BENCHMARK(BM_UITextLayout);

}  // namespace
