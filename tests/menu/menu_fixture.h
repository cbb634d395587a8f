#pragma once
// The main menu scene (assets/scenes/MainMenu.scene.json) opened for a test, with its parts.
#include "gameplay/gameplay_fixture.h"
#include "menu/items_selection.h"
#include "menu/main_menu.h"
#include "platform/bridge/application.h"

namespace wh::test {

class MenuTest : public GameplayTest {
 protected:
  static constexpr const char* kContinue = "UI/MainMenu/Panel/Continue";
  static constexpr const char* kCoins = "UI/TopBar/Coins/Label";

  MenuTest() {
    Application::SetOpener([this](const std::vector<std::string>& argv) {
      opened.push_back(argv.back());
      return true;
    });
  }
  ~MenuTest() override { Application::SetOpener(nullptr); }

  void Open() {
    LoadError err;
    ASSERT_TRUE(engine->scenes().LoadNow("MainMenu", &err)) << err.ToString();
    menu = Obj("Menu")->GetComponent<MainMenu>();
    ASSERT_TRUE(menu);
    Frames(1);
  }
  Button* ButtonAt(const std::string& path) { return Obj(path)->GetComponent<Button>(); }
  std::string CoinsShown() { return Obj(kCoins)->GetComponent<Text>()->text; }
  ItemsSelection* Selection() { return Obj("UI/Selection")->GetComponent<ItemsSelection>(); }
  // The house as a scene of its own, counted each time it opens.
  void FakeHouse() {
    engine->scenes().RegisterBuilder("House", [this](Engine& e) {
      ++houses;
      e.CreateObject("House");
    });
  }

  MainMenu* menu = nullptr;
  std::vector<std::string> opened;
  int houses = 0;
};

}  // namespace wh::test
