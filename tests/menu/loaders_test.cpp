// The two loaders: SceneLoader (the start scene's and the menu's loading screen) and LoadingScene
// (a fixed delay and a percentage).
#include "menu/loading_scene.h"
#include "menu/scene_loader.h"
#include "platform/core/preferences_store.h"
#include "platform/core/scene.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "support/engine_fixture.h"

namespace wh::test {
namespace {

class LoaderTest : public EngineTest {
 protected:
  LoaderTest() {
    for (const char* name : {"Target", "MainMenu"})
      engine->scenes().RegisterBuilder(name, [this, name](Engine& e) {
        opened.push_back(name);
        e.CreateObject("Arrived");
      });
  }
  SceneLoader* AddLoader(bool startScene, bool active = true) {
    GameObject* o = Make("Loading");
    o->SetActive(false);
    bar = Make("Bar", o)->AddComponent<Image>();
    bar->fillAmount = 0;
    auto* l = o->AddComponent<SceneLoader>();
    l->isStartScene = startScene;
    l->mainMenuSceneName = "MainMenu";
    l->loadingBar = bar;
    notice = Make("Failed", o);
    l->failedNotice = notice;
    if (active) o->SetActive(true);
    return l;
  }
  std::vector<std::string> opened;
  Image* bar = nullptr;
  GameObject* notice = nullptr;
};

TEST_F(LoaderTest, TheStartScenesLoaderOpensTheMenuASecondAfterItStarts) {
  engine->prefs().SetString("SceneName", "Target");
  engine->timeScale = 0;
  SceneLoader* l = AddLoader(true);
  EXPECT_EQ(l->sceneName, "MainMenu");
  Frames(1);
  EXPECT_FLOAT_EQ(engine->timeScale, 1);
  Seconds(0.95f);
  EXPECT_TRUE(opened.empty());
  Seconds(0.1f);
  Frames(3);
  EXPECT_EQ(opened, std::vector<std::string>{"MainMenu"});
  EXPECT_EQ(engine->activeScene().name(), "MainMenu");
}

// The loading screen's loader reads the name when it is created, that is when the screen is first
// shown: a name stored later does not change it.
TEST_F(LoaderTest, TheLoadingScreenReadsTheStoredNameWhenCreated) {
  SceneLoader* l = AddLoader(false, false);
  EXPECT_EQ(l->sceneName, "");
  engine->prefs().SetString("SceneName", "Target");
  l->gameObject()->SetActive(true);
  EXPECT_EQ(l->sceneName, "Target");
  engine->prefs().SetString("SceneName", "MainMenu");
  Seconds(1.2f);
  Frames(2);
  EXPECT_EQ(opened, std::vector<std::string>{"Target"});
  EXPECT_FALSE(engine->quitRequested());
}

// A scene read from its file reports progress on the way: the bar is full from the first report.
TEST_F(LoaderTest, TheBarIsFullAsSoonAsLoadingHasBegun) {
  engine->prefs().SetString("SceneName", "LoadingScene");
  engine->DontDestroyOnLoad(AddLoader(false)->gameObject());  // kept to be looked at
  std::vector<float> fills;
  for (int i = 0; i < 200 && engine->activeScene().name() != "LoadingScene"; ++i) {
    Frames(1);
    fills.push_back(bar->fillAmount);
  }
  ASSERT_EQ(engine->activeScene().name(), "LoadingScene");
  EXPECT_FLOAT_EQ(fills.front(), 0);
  EXPECT_FLOAT_EQ(fills.back(), 1);
}

TEST_F(LoaderTest, ANameOfNoSceneShowsTheNoticeAndLeadsBack) {
  engine->prefs().SetString("SceneName", "Gone");
  AddLoader(false);
  Seconds(1.2f);
  EXPECT_TRUE(notice->activeSelf());
  EXPECT_FLOAT_EQ(bar->fillAmount, 0);
  EXPECT_TRUE(log->Contains("there is no scene 'Gone' to load"));
  EXPECT_EQ(Errors(), 0);
  engine->Find("Loading")->GetComponent<SceneLoader>()->BackToMenu();
  Frames(1);
  EXPECT_EQ(opened, std::vector<std::string>{"MainMenu"});
}

class LoadingSceneTest : public LoaderTest {
 protected:
  LoadingScene* Add(bool gamePlay, const std::string& next = "Target") {
    GameObject* o = Make("Screen");
    o->SetActive(false);
    label = Make("Percent", o)->AddComponent<Text>();
    label->text = "-";
    auto* s = o->AddComponent<LoadingScene>();
    s->isGamePlay = gamePlay;
    s->next_Scene = next;
    s->sceneStartDelay = 2;
    s->ref_loadingBarText = label;
    o->SetActive(true);
    return s;
  }
  Text* label = nullptr;
};

TEST(LoadingScenePercent, RoundsHalvesToEven) {
  struct Case {
    float progress;
    const char* shown;
  };
  for (Case c : {Case{0.125f, "12 %"}, Case{0.375f, "38 %"}, Case{0, "0 %"}, Case{0.9f, "90 %"},
                 Case{1, "100 %"}, Case{0.005f, "0 %"}, Case{0.015f, "2 %"}})
    EXPECT_EQ(LoadingScene::Percent(c.progress), c.shown) << c.progress;
}

TEST_F(LoadingSceneTest, LoadsAfterTheDelayAndShowsTheProgress) {
  engine->timeScale = 0;
  // A scene read from its file takes a frame to parse, in which this screen still stands.
  LoadingScene* s = Add(true, "LoadingScene");
  Frames(1);
  EXPECT_FLOAT_EQ(engine->timeScale, 1);
  Seconds(1.9f);
  EXPECT_FALSE(s->canLoad);
  for (int i = 0; i < 30 && !s->ref_Loading_Sync; ++i) Frames(1);
  ASSERT_TRUE(s->canLoad);
  ASSERT_TRUE(s->ref_Loading_Sync);
  EXPECT_NEAR(engine->time(), 2, 0.05);
  // The progress as the label shows it, while the load runs.
  s->ref_Loading_Sync->progress = 0.125f;
  s->Update();
  EXPECT_EQ(label->text, "12 %");
  s->ref_Loading_Sync->progress = 0.375f;
  s->Update();
  EXPECT_EQ(label->text, "38 %");
  Frames(3);
  EXPECT_EQ(engine->activeScene().name(), "LoadingScene");
}

TEST_F(LoadingSceneTest, NotForGameplayItLoadsNothingAndLeavesTheLabel) {
  LoadingScene* s = Add(false);
  Seconds(3);
  EXPECT_TRUE(s->canLoad);
  EXPECT_FALSE(s->ref_Loading_Sync);
  EXPECT_EQ(label->text, "-");
  EXPECT_TRUE(opened.empty());
}

TEST_F(LoadingSceneTest, ANameOfNoSceneSaysSoOnce) {
  for (const char* name : {"", "Nowhere"}) {
    log->lines.clear();
    LoadingScene* s = Add(true, name);
    Seconds(2.2f);
    EXPECT_TRUE(s->canLoad);
    EXPECT_FALSE(s->ref_Loading_Sync);
    EXPECT_EQ(log->CountLevel(LogLevel::Warning), 1) << name;
    EXPECT_FALSE(engine->quitRequested());
    engine->Destroy(s->gameObject());
    Frames(1);
  }
}

}  // namespace
}  // namespace wh::test
