// The main menu as drawn, offscreen on Mesa's software renderer, in a landscape window and in a
// tall phone-like one: the title and every button's label are there to read, inside the screen,
// on their buttons' colours.
#include <cstdlib>

#include "menu/menu_fixture.h"
#include "platform/bridge/screen.h"
#include "platform/render/bitmap.h"
#include "platform/render/renderer.h"
#include "support/gl_test.h"

namespace wh::test {
namespace {

float Luma(Color c) {
  return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z;
}

struct ViewCase {
  int w, h;
  const char* name;
};

class MenuViewTest : public GlTest, public ::testing::WithParamInterface<ViewCase> {
 protected:
  ~MenuViewTest() override {
    UISystem::SetScreenSize(1280, 720);
    Screen::SetSize(1280, 720);
  }
  Bitmap Draw(const std::string& shot) {
    Renderer& r = engine->service<Renderer>();
    EXPECT_TRUE(r.Render(GetParam().w, GetParam().h));
    Bitmap b = r.ReadPixels();
    if (const char* dir = std::getenv("WAKEHOUSE_TEST_SHOTS"))
      WritePng(std::string(dir) + "/menu-" + GetParam().name + "-" + shot + ".png", b);
    return b;
  }
  // The object's rectangle in the picture (rows from the top), which must lie inside it.
  struct Box {
    int x0, y0, x1, y1;
  };
  Box BoxOf(const std::string& path) {
    Rect r = engine->Find(path)->GetComponent<RectTransform>()->screenRect();
    Box b{static_cast<int>(r.x), static_cast<int>(GetParam().h - r.yMax()),
          static_cast<int>(r.xMax()), static_cast<int>(GetParam().h - r.y)};
    EXPECT_GE(b.x0, 0) << path;
    EXPECT_GE(b.y0, 0) << path;
    EXPECT_LE(b.x1, GetParam().w) << path;
    EXPECT_LE(b.y1, GetParam().h) << path;
    return b;
  }
  static int Count(const Bitmap& p, Box b, const std::function<bool(Color)>& f) {
    int n = 0;
    for (int y = std::max(0, b.y0); y < std::min(p.height, b.y1); ++y)
      for (int x = std::max(0, b.x0); x < std::min(p.width, b.x1); ++x) n += f(p.At(x, y)) ? 1 : 0;
    return n;
  }
};

TEST_P(MenuViewTest, TheTitleAndEveryButtonCanBeRead) {
  UISystem::SetScreenSize(GetParam().w, GetParam().h);
  Screen::SetSize(GetParam().w, GetParam().h);
  engine->prefs().SetInt("HasSaveGame", 1);
  LoadError err;
  ASSERT_TRUE(engine->scenes().LoadNow("MainMenu", &err)) << err.ToString();
  Frames(2);
  Bitmap menu = Draw("main");
  auto bright = [](Color c) { return Luma(c) > 0.7f; };
  const std::string panel = "UI/MainMenu/Panel/";
  EXPECT_GT(Count(menu, BoxOf(panel + "Title"), bright), 800);
  // Each button: its own colour around a bright label.
  for (const char* b : {"Continue", "NewGame", "Dailyreward", "Setting", "Quit", "WatchVideo",
                        "Privacy", "FPSPromotion"}) {
    Box box = BoxOf(panel + b);
    Color fill = engine->Find(panel + b)->GetComponent<Image>()->displayedColor();
    int area = (box.x1 - box.x0) * (box.y1 - box.y0);
    int own = Count(menu, box, [&](Color c) {
      return std::abs(c.x - fill.x) < 0.06f && std::abs(c.y - fill.y) < 0.06f &&
             std::abs(c.z - fill.z) < 0.06f;
    });
    EXPECT_GT(own, area / 2) << b;
    EXPECT_GT(Count(menu, box, bright), 60) << b;
  }
  EXPECT_GT(Count(menu, BoxOf("UI/TopBar/Coins/Label"), [](Color c) { return c.x > 0.7f; }), 100);
  // Hidden, the panel leaves only the dark background where the title was.
  engine->Find("UI/MainMenu")->SetActive(false);
  Bitmap bare = Draw("bare");
  EXPECT_EQ(Count(bare, BoxOf(panel + "Title"), bright), 0);
}

INSTANTIATE_TEST_SUITE_P(Windows, MenuViewTest,
                         ::testing::Values(ViewCase{1280, 720, "landscape"},
                                           ViewCase{1080, 2340, "portrait"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wh::test
