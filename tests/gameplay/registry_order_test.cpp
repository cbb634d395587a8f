// The gameplay scene does not depend on where its registry object is written: the registry's
// type runs first in every lifecycle step.
#include <filesystem>
#include <fstream>

#include "gameplay/tutorial_manager.h"
#include "gameplay_fixture.h"

namespace wh::test {
namespace {

namespace fs = std::filesystem;

class RegistryOrderTest : public GameplayTest {
 protected:
  // An assets folder beside the real one whose WakeUpLoop has the registry as its last object.
  void UseReorderedScene() {
    fs::path src = fs::path(WH_SOURCE_DIR) / "assets";
    fs::path dst = fs::path(data.path()) / "assets";
    fs::create_directories(dst / "scenes");
    for (auto& e : fs::directory_iterator(src))
      if (e.path().filename() != "scenes")
        fs::create_directory_symlink(e.path(), dst / e.path().filename());
    LoadError err;
    auto doc = JsonDocument::Load((src / "scenes" / "WakeUpLoop.scene.json").string(), &err);
    ASSERT_TRUE(doc) << err.ToString();
    auto& objs = doc->root["objects"];
    ASSERT_EQ(objs[0]["name"], "Registry");
    objs.push_back(objs[0]);
    objs.erase(objs.begin());
    std::ofstream(dst / "scenes" / "WakeUpLoop.scene.json") << doc->root.dump(1);
    engine.reset();
    EngineOptions o;
    o.assetsDir = dst.string();
    engine = std::make_unique<Engine>(o);
  }
};

TEST_F(RegistryOrderTest, ManagersRegisterWhenTheRegistryIsWrittenLast) {
  UseReorderedScene();
  Load("true", 0);
  ASSERT_EQ(engine->activeScene().roots().back()->name, "Registry");
  Frames(2);
  EXPECT_EQ(Errors(), 0) << ErrorText();
  GameController& registry = *GameController::Instance;
  EXPECT_EQ(registry.gameObject(), Obj("Registry"));
  EXPECT_EQ(registry.ref_SoundManager.get(), sound);
  EXPECT_TRUE(registry.ref_TutorialManager);
  EXPECT_TRUE(registry.ref_Interact);
  EXPECT_EQ(registry.ref_GameControll.get(), gc);
  EXPECT_TRUE(Shown("HUD/MainObjectivePanel"));  // start-up ran through
}

}  // namespace
}  // namespace wh::test
