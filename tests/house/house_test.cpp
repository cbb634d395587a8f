// The house as the game plays it: the committed scene is what its plan makes, it keeps the rules
// of the objective chain and of the items, locks and doors, and everything the story needs can be
// walked to.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "actors/floor_surface.h"
#include "app/house_builder.h"
#include "app/player_bot.h"
#include "app/validate.h"
#include "gameplay/game_controll.h"
#include "platform/animation/timeline_player.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/core/game_object.h"
#include "platform/core/paths.h"
#include "platform/core/preferences_store.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/physics/physics.h"
#include "services/ad_mediation.h"
#include "support/engine_fixture.h"
#include "world/door.h"
#include "world/lock.h"

namespace wh::test {
namespace {

std::string ReadAll(const std::string& file) {
  std::ifstream f(file, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(HouseTest, TheCommittedSceneIsWhatThePlanMakes) {
  std::string assets = DefaultAssetsDir();
  HouseBuild b = BuildHouse(assets + "/house/house.plan.json");
  ASSERT_TRUE(b.ok) << b.error;
  EXPECT_TRUE(b.text == ReadAll(assets + "/scenes/House.scene.json"))
      << "assets/scenes/House.scene.json is out of date: run `wakehouse-cli house build`";
}

// The plan's bad bulbs flicker in the scene; a flicker outside 0..1 is refused naming its field.
TEST(HouseTest, LampsFlickerAsThePlanSaysAndAWrongAmountIsRefused) {
  std::string assets = DefaultAssetsDir();
  HouseBuild b = BuildHouse(assets + "/house/house.plan.json");
  ASSERT_TRUE(b.ok) << b.error;
  EXPECT_NE(b.text.find("\"flicker\""), std::string::npos);

  // A copy of the plan beside the real prefabs it names.
  std::filesystem::path root = std::filesystem::temp_directory_path() / "wh_house_flicker";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  for (const auto& e : std::filesystem::directory_iterator(assets))
    if (e.path().filename() != "house")
      std::filesystem::create_directory_symlink(e.path(), root / e.path().filename());
  std::filesystem::path dir = root / "house";
  std::filesystem::copy(assets + "/house", dir);
  std::string plan = ReadAll((dir / "house.plan.json").string());
  size_t at = plan.find("\"flicker\": 0.5");
  ASSERT_NE(at, std::string::npos);
  plan.replace(at, 14, "\"flicker\": 1.5");
  std::ofstream((dir / "house.plan.json").string(), std::ios::binary) << plan;
  HouseBuild bad = BuildHouse((dir / "house.plan.json").string());
  EXPECT_FALSE(bad.ok);
  EXPECT_NE(bad.error.find("/flicker"), std::string::npos) << bad.error;
  EXPECT_NE(bad.error.find("expected 0 to 1"), std::string::npos) << bad.error;
  std::filesystem::remove_all(root);
}

class HouseSceneTest : public EngineTest {};

TEST_F(HouseSceneTest, KeepsTheRulesAndEverythingCanBeWalkedTo) {
  LoadError err;
  auto doc = JsonDocument::Load(DefaultAssetsDir() + "/scenes/House.scene.json", &err);
  ASSERT_TRUE(doc) << err.ToString();
  ASSERT_TRUE(engine->scenes().Instantiate(*doc, &err)) << err.ToString();
  EXPECT_EQ(Joined(SceneRuleProblems(*engine)), "");
  auto t0 = std::chrono::steady_clock::now();
  std::vector<std::string> unreachable = ReachabilityProblems(*engine);
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(Joined(unreachable), "");
  const auto& info = engine->service<NavigationWorld>().info();
  EXPECT_TRUE(info.built);
  std::printf("navigation mesh: %d polygons, built and walked in %.0f ms\n", info.polygons, ms);
}

// Each room's floor is tagged with what it is made of, so the steps on it sound of it.
TEST_F(HouseSceneTest, FloorsSayWhatTheyAreMadeOf) {
  LoadError err;
  auto doc = JsonDocument::Load(DefaultAssetsDir() + "/scenes/House.scene.json", &err);
  ASSERT_TRUE(doc) << err.ToString();
  ASSERT_TRUE(engine->scenes().Instantiate(*doc, &err)) << err.ToString();
  GameObject* walker = Make("Walker");
  Frames(1);  // the colliders join the physics world
  struct Case {
    const char* room;
    Vec3 foot;
    const char* material;
  } cases[] = {{"kitchen", {14.5f, 0, 1.0f}, "tiles"},  {"bathroom", {11.25f, 0, 12.5f}, "tiles"},
               {"utility", {13.4f, 0, 12.5f}, "stone"}, {"cellar", {12.5f, -3, 14.0f}, "stone"},
               {"bedroom", {1.0f, 3, 1.0f}, "carpet"},  {"guest room", {15.0f, 3, 13.0f}, "carpet"},
               {"porch", {8.0f, 0, -5.0f}, "outside"},  {"hall", {8.0f, 0, 3.0f}, ""},
               {"living room", {1.0f, 0, 5.0f}, ""},    {"corridor up", {8.0f, 3, 7.0f}, ""}};
  for (const Case& c : cases) {
    walker->transform.SetPosition(c.foot);
    EXPECT_EQ(FloorSurface::Under(*walker), c.material) << c.room;
  }
}

// The room tones play from the start, looping, each placed in its room: where the player wakes,
// upstairs in the bedroom, none comes through at anything like its own volume.
TEST_F(HouseSceneTest, RoomTonesPlayInTheirRooms) {
  LoadError err;
  ASSERT_TRUE(engine->scenes().LoadNow("House", &err)) << err.ToString();
  Frames(3);
  std::map<std::string, float> heard;
  for (const PlayingSound& p : engine->service<Audio>().playing())
    if (p.object.rfind("Ambience/", 0) == 0 && p.loop && !p.oneShot) heard[p.object] = p.volume;
  for (const char* tone :
       {"HallClock", "KitchenHum", "BathroomDrip", "CellarDrip", "LoftWind", "PorchWind"}) {
    std::string path = std::string("Ambience/") + tone;
    ASSERT_TRUE(heard.count(path)) << tone;
    auto* source = engine->Find(path)->GetComponent<AudioSource>();
    EXPECT_EQ(source->spatialBlend, 1.f) << tone;
    EXPECT_LT(heard[path], source->volume * 0.25f) << tone;
  }
}

// The object at `path` ("A/B/C") of a scene document.
nlohmann::json& ObjectAt(nlohmann::json& scene, const std::string& path) {
  nlohmann::json* list = &scene["objects"];
  nlohmann::json* found = nullptr;
  size_t from = 0;
  while (from <= path.size()) {
    size_t to = path.find('/', from);
    std::string name = path.substr(from, to == std::string::npos ? std::string::npos : to - from);
    found = nullptr;
    for (auto& o : *list)
      if (o.value("name", "") == name) found = &o;
    if (!found) throw std::runtime_error("no object " + path);
    if (to == std::string::npos) break;
    list = &(*found)["children"];
    from = to + 1;
  }
  return *found;
}
nlohmann::json& ComponentOf(nlohmann::json& object, const std::string& type) {
  for (auto& c : object["components"])
    if (c.value("type", "") == type) return c;
  throw std::runtime_error("no component " + type);
}
void RemoveComponent(nlohmann::json& object, const std::string& type) {
  auto& list = object["components"];
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].value("type", "") == type) list.erase(i--);
}

// A house with one rule broken is refused, and the refusal names the object and the rule.
TEST_F(HouseSceneTest, AHouseWithABrokenRuleIsRefusedNamingObjectAndRule) {
  using json = nlohmann::json;
  struct Case {
    const char* what;
    std::function<void(json&)> breakIt;
    std::string expect;
  };
  std::vector<Case> cases = {
      {"a collectable without its database entry",
       [](json& s) {
         auto& items = ComponentOf(ObjectAt(s, "ItemsDatabase"), "ItemsDatabase")["Items"];
         items.erase(8);
       },
       "Items/Hammer: database entry 8 must have id 8 and name 'Hammer', not id 20 and "
       "'TutorialPlate'"},
      {"a collectable without an enemy call",
       [](json& s) { RemoveComponent(ObjectAt(s, "Items/LibraryKey"), "EnemyCall"); },
       "Items/LibraryKey: a collectable needs an enemy call (EnemyCall)"},
      {"a collectable without its inventory button",
       [](json& s) {
         auto& panel = ComponentOf(ObjectAt(s, "HUD/InventoryPanel"), "InventoryPanel");
         panel["InventoryObject"].erase(8);
       },
       "Items/Hammer: a collectable needs inventory button 8 (its item id); the panel has 8"},
      {"a lock with a hand clip without its save id",
       [](json& s) { RemoveComponent(ObjectAt(s, "Locks/CagePadlock"), "ObjectSaveID"); },
       "Locks/CagePadlock: a lock with a hand clip (playItemAnim) needs a save identity "
       "(ObjectSaveID)"},
      {"a puzzle's save id on the board, not on a block",
       [](json& s) {
         ObjectAt(s, "Puzzle")["components"].push_back(
             {{"type", "ObjectSaveID"}, {"objectID", 349}, {"objectType", 3}});
       },
       "Puzzle: saved as puzzle (ObjectSaveID) but has no PuzzleBlock"},
      {"a door counting fewer locks than hold it",
       [](json& s) { ComponentOf(ObjectAt(s, "Doors/FrontDoor/Door"), "Door")["locksCount"] = 0; },
       "Doors/FrontDoor/Door: locksCount is 0 but 1 locks hold the door"},
      {"a task without its hint",
       [](json& s) {
         ComponentOf(ObjectAt(s, "HUD/TaskList"),
                     "HintManager")["AllTaskContainer"][5]["hintText"] = "";
       },
       "HUD/TaskList: task 5: a task needs its hint"},
      {"a cutscene manager without one of its actors",
       [](json& s) { ComponentOf(ObjectAt(s, "Cutscenes"), "CutsceneManager").erase("kid"); },
       "Cutscenes: the story needs CutsceneManager.kid set"},
      {"a tutorial without its plate",
       [](json& s) { ComponentOf(ObjectAt(s, "Tutorial"), "TutorialManager")["plate"] = nullptr; },
       "Tutorial: the story needs TutorialManager.plate set"},
      {"a cutscene missing from a cutscene's list",
       [](json& s) {
         ComponentOf(ObjectAt(s, "KidCutscene"), "CutsceneCallback")["mainCutsceneContainer"].erase(
             4);
       },
       "KidCutscene: the story needs CutsceneCallback.mainCutsceneContainer set"},
      {"a house without the wife's zone",
       [](json& s) { RemoveComponent(ObjectAt(s, "Story/WifeZone"), "TriggerEnter"); },
       "the scene: the story needs the wife's zone (TriggerEnter)"},
      {"an escape that cannot be reached",
       [](json& s) {
         s["objects"].push_back({{"name", "Bricks"},
                                 {"position", {8, 1.2, 0}},
                                 {"scale", {1.6, 2.4, 0.4}},
                                 {"components", json::array({{{"type", "BoxCollider"}}})}});
       },
       "EscapeZone: the escape zone cannot be reached from the player's spawn"},
  };
  LoadError err;
  auto base = JsonDocument::Load(DefaultAssetsDir() + "/scenes/House.scene.json", &err);
  ASSERT_TRUE(base) << err.ToString();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    JsonDocument doc = *base;
    c.breakIt(doc.root);
    ASSERT_TRUE(engine->scenes().Instantiate(doc, &err)) << err.ToString();
    std::vector<std::string> problems = SceneRuleProblems(*engine);
    for (std::string& p : ReachabilityProblems(*engine)) problems.push_back(p);
    EXPECT_NE(Joined(problems).find(c.expect + "\n"), std::string::npos) << Joined(problems);
  }
  // The tool says the same, after the file's name, and fails.
  TempDir dir;
  JsonDocument doc = *base;
  cases.back().breakIt(doc.root);
  std::string file = dir.path() + "/House.scene.json";
  std::ofstream(file) << doc.root.dump();
  testing::internal::CaptureStderr();
  int code = ValidateScenes({file});
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  EXPECT_NE(said.find("error: " + file + ": " + cases.back().expect), std::string::npos) << said;
}

}  // namespace
}  // namespace wh::test

namespace wh::test {
namespace {

// The bot plays a new game of the house: a first one (the intro and the tutorial first), or one
// after the tutorial was played (from the wake-up).
class HouseBotTest : public EngineTest {
 protected:
  PlayerBot& Play(uint64_t seed, bool withEnemy, double minutes, bool firstGame = false) {
    Random::Seed(seed);
    PreferencesStore& prefs = PreferencesStore::Get();
    prefs.SetString("TutorialPlayed", firstGame ? "false" : "true");
    // What the menu's new game stores.
    prefs.SetInt("LoadGame", 0);
    prefs.SetInt("ObjectiveNumber", 0);
    prefs.SetString("WifeCutsceneTrigger", "true");
    prefs.SetString("HammerPicked", "false");
    engine->service<AdMediation>().unattended = true;
    PlayerBot& bot = engine->service<PlayerBot>();
    LoadError err;
    EXPECT_TRUE(engine->scenes().LoadNow("House", &err)) << err.ToString();
    // On to the win panel after the escape: the final cutscene plays first.
    GameObject* win = engine->Find("HUD/GameWinPanel");
    long escapedAt = -1;
    for (long f = 0; f < static_cast<long>(minutes * 3600) && !bot.gameOver(); ++f) {
      if (bot.escaped()) {
        if (escapedAt < 0) escapedAt = f;
        if ((win && win->activeInHierarchy()) || f - escapedAt > 60 * 60) break;
      }
      if (!withEnemy)
        if (GameObject* e = engine->Find("Enemy"); e && e->activeSelf()) e->SetActive(false);
      engine->Frame();
    }
    return bot;
  }
  // What the bot said, to see where it went wrong.
  void PrintBotLines() const {
    for (const LogLine& l : log->lines)
      if (l.text.rfind("bot: ", 0) == 0 || l.text.rfind("Enemy: ", 0) == 0 ||
          l.text.rfind("door: ", 0) == 0 || l.text.rfind("save", 0) == 0 ||
          l.text.rfind("inventory", 0) == 0 || l.text.rfind("scene '", 0) == 0 ||
          l.level >= LogLevel::Warning)
        std::printf("[%6ld %8.2f] %s\n", static_cast<long>(l.frame), l.time, l.text.c_str());
  }
};

std::string Tasks(const std::vector<int>& done) {
  std::string s;
  for (int t : done) s += std::to_string(t) + " ";
  return s;
}

// A first game: the intro, the tutorial's screens, the sixteen tasks with the story's four
// cutscenes watched to their ends, and the win.
TEST_F(HouseBotTest, AloneTheBotPlaysEveryTaskInOrderToTheEscape) {
  PlayerBot& bot = Play(11, /*withEnemy=*/false,
                        std::getenv("WH_MIN") ? std::atof(std::getenv("WH_MIN")) : 30, true);
  std::vector<int> all;
  for (int t = 0; t < 16; ++t) all.push_back(t);
  EXPECT_EQ(Tasks(bot.tasksDone()), Tasks(all)) << "stuck at: " << bot.doing();
  EXPECT_TRUE(bot.escaped());
  EXPECT_EQ(log->Count("bot: task 15 done: Escape"), 1);
  // The tutorial's every screen, then its end.
  EXPECT_EQ(log->Count("Tutorial_Start"), 1);
  for (int s = 0; s < 10; ++s)
    EXPECT_EQ(log->Count("tutorial: screen " + std::to_string(s) + " of 10"), 1) << s;
  EXPECT_EQ(log->Count("Tutorial_End"), 1);
  EXPECT_EQ(PreferencesStore::Get().GetString("TutorialPlayed", "false"), "true");
  // Each cutscene started and ended once, none skipped; the objective moved by the plate and by
  // the wife's and the kid's ends, and the final's end won.
  for (int n = 1; n <= 5; ++n) {
    EXPECT_EQ(log->Count("Cutscene_Start_" + std::to_string(n)), 1) << n;
    EXPECT_EQ(log->Count("Cutscene_End_" + std::to_string(n)), 1) << n;
  }
  EXPECT_EQ(log->Count("skipped"), 0);
  EXPECT_EQ(PreferencesStore::Get().GetString("WifeCutsceneTrigger", "true"), "false");
  GameObject* win = engine->Find("HUD/GameWinPanel");
  ASSERT_NE(win, nullptr);
  EXPECT_TRUE(win->activeInHierarchy());
  EXPECT_EQ(PreferencesStore::Get().GetInt("HasSaveGame", -1), 0);
  if (HasFailure()) PrintBotLines();
}

// With her about: the tasks one by one, a death taken and play going on after it, to the escape
// or to the last day.
TEST_F(HouseBotTest, WithTheEnemyTheBotPlaysOnAfterADeath) {
  PlayerBot& bot = Play(5, /*withEnemy=*/true, 15);
  const std::vector<int>& done = bot.tasksDone();
  // Each task once; she may do one out of turn (unlocking the library door on her way).
  std::vector<int> sorted = done;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) << Tasks(done);
  EXPECT_GE(done.size(), 5u) << Tasks(done);
  EXPECT_GE(bot.deaths(), 1);
  // Something was done after the first death.
  long died = -1, after = -1;
  for (const LogLine& l : log->lines) {
    if (died < 0 && l.text.rfind("bot: died", 0) == 0) died = l.frame;
    if (died >= 0 && l.frame > died && l.text.find(" done: ") != std::string::npos) after = l.frame;
  }
  EXPECT_GT(after, died);
  EXPECT_TRUE(bot.escaped() || bot.gameOver());
  if (HasFailure()) PrintBotLines();
}

// The whole game as a new player starts it: the start scene's consent, the main menu's New game,
// the look and the difficulty, then the house.
class HouseFromTheStartTest : public HouseBotTest {
 protected:
  // Plays from the start scene (or from where the last run left off) until `until` holds.
  PlayerBot& Run(bool withEnemy, double minutes, const std::function<bool(PlayerBot&)>& until,
                 bool fromStart = true) {
    PlayerBot& bot = engine->service<PlayerBot>();
    engine->service<AdMediation>().unattended = true;
    if (fromStart) {
      LoadError err;
      EXPECT_TRUE(engine->scenes().LoadNow("StartScene", &err)) << err.ToString();
    }
    for (long f = 0; f < static_cast<long>(minutes * 3600) && !until(bot); ++f) {
      if (!withEnemy)
        if (GameObject* e = engine->Find("Enemy"); e && e->activeSelf()) e->SetActive(false);
      engine->Frame();
    }
    return bot;
  }
  GameControll* Game() const { return engine->FindObjectOfType<GameControll>(); }
  // The scene's log lines "scene 'X' loaded", in order.
  std::string Scenes() const {
    std::string out;
    for (const LogLine& l : log->lines)
      if (l.text.rfind("scene '", 0) == 0) out += l.text.substr(7, l.text.find('\'', 7) - 7) + " ";
    return out;
  }
};

std::string AllTasks(int from, int to) {
  std::string s;
  for (int t = from; t <= to; ++t) s += std::to_string(t) + " ";
  return s;
}

TEST_F(HouseFromTheStartTest, ANewGameFromTheStartSceneEndsOnTheWinPanel) {
  Random::Seed(11);
  PlayerBot& bot = Run(/*withEnemy=*/false, 30, [](PlayerBot& b) { return b.escaped(); });
  EXPECT_EQ(Scenes(), "StartScene LoadingScene MainMenu House ");
  for (const char* press : {"UI/Consent/Frame/Accept", "UI/MainMenu/Panel/NewGame",
                            "UI/Selection/Bottom/Play", "UI/Difficulty/Frame/Normal"})
    EXPECT_EQ(log->Count(std::string("bot: presses ") + press), 1) << press;
  EXPECT_EQ(Tasks(bot.tasksDone()), AllTasks(0, 15)) << "stuck at: " << bot.doing();
  // The win comes after the final cutscene, which the escape zone starts.
  Run(
      false, 2, [&](PlayerBot&) { return Game() && Game()->gameWinPanel->activeSelf(); }, false);
  ASSERT_NE(Game(), nullptr);
  EXPECT_TRUE(Game()->gameWinPanel->activeInHierarchy());
  EXPECT_GE(log->Count("Escaped"), 1);
  EXPECT_EQ(PreferencesStore::Get().GetInt("HasSaveGame", -1), 0);
  if (HasFailure()) PrintBotLines();
}

// The same with her about, as the game is played: she patrols, hears and chases from the first
// wake-up, and the bot keeps away from her to the escape.
TEST_F(HouseFromTheStartTest, WithHerAboutANewGameFromTheStartSceneEndsOnTheWinPanel) {
  uint64_t seed = std::getenv("WH_SEED") ? std::strtoull(std::getenv("WH_SEED"), nullptr, 10) : 2;
  Random::Seed(seed);
  PlayerBot& bot =
      Run(/*withEnemy=*/true, 40, [](PlayerBot& b) { return b.escaped() || b.gameOver(); });
  EXPECT_EQ(Scenes(), "StartScene LoadingScene MainMenu House ");
  for (const char* press : {"UI/Consent/Frame/Accept", "UI/MainMenu/Panel/NewGame",
                            "UI/Selection/Bottom/Play", "UI/Difficulty/Frame/Normal"})
    EXPECT_EQ(log->Count(std::string("bot: presses ") + press), 1) << press;
  EXPECT_EQ(Tasks(bot.tasksDone()), AllTasks(0, 15)) << "stuck at: " << bot.doing();
  EXPECT_GT(log->Count("Enemy: patrols to"), 10) << "she was not about";
  Run(
      true, 2, [&](PlayerBot&) { return Game() && Game()->gameWinPanel->activeSelf(); }, false);
  // The tutorial, and each cutscene once (the final one before the win), none skipped.
  EXPECT_EQ(log->Count("Tutorial_End"), 1);
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(log->Count("Cutscene_End_" + std::to_string(n)), 1) << n;
  EXPECT_EQ(log->Count("skipped"), 0);
  ASSERT_NE(Game(), nullptr);
  EXPECT_TRUE(Game()->gameWinPanel->activeInHierarchy());
  EXPECT_FALSE(Game()->gameOverPanel->activeInHierarchy());
  EXPECT_GE(log->Count("Escaped"), 1);
  EXPECT_EQ(PreferencesStore::Get().GetInt("HasSaveGame", -1), 0);
  std::printf("seed %llu: escaped after %d deaths\n", static_cast<unsigned long long>(seed),
              bot.deaths());
  if (HasFailure()) PrintBotLines();
}

// Saved after task 8 and continued from the menu, with her about: the house comes back as it was
// left (the library door open to the key, the chain cut, the items taken) and the bot goes on
// from task 9 to the escape.
TEST_F(HouseFromTheStartTest, SavedAfterTask8AndContinuedTheGameGoesOnFromThere) {
  Restart(/*persistentPrefs=*/true);  // a data folder, for the save
  const bool her = true;              // she is about in both halves
  Random::Seed(std::getenv("WH_SEED") ? std::strtoull(std::getenv("WH_SEED"), nullptr, 10) : 11);
  PlayerBot& bot = engine->service<PlayerBot>();
  bot.saveAfterTask = 8;
  Run(her, 30, [&](PlayerBot& b) {
    return (!b.tasksDone().empty() && b.tasksDone().back() == 8 && !Game()) || b.gameOver();
  });
  EXPECT_EQ(Tasks(bot.tasksDone()), AllTasks(0, 8)) << "stuck at: " << bot.doing();
  EXPECT_EQ(log->Count("bot: saves and exits after task 8"), 1);
  // Back in the menu with a game to continue.
  Run(
      her, 1, [&](PlayerBot&) { return engine->Find("UI/MainMenu/Panel/Continue") != nullptr; },
      /*fromStart=*/false);
  EXPECT_EQ(PreferencesStore::Get().GetInt("HasSaveGame", 0), 1);
  bot.continueSaved = true;
  bot.saveAfterTask = -1;
  Run(
      her, 1, [&](PlayerBot&) { return log->Count("objects restored") > 0; }, false);
  ASSERT_NE(Game(), nullptr);
  EXPECT_EQ(log->Count("bot: presses UI/MainMenu/Panel/Continue"), 1);
  // What the save holds.
  GameObject* library = engine->Find("Doors/LibraryDoor/Door");
  ASSERT_NE(library, nullptr);
  EXPECT_FALSE(library->GetComponent<Door>()->locked);
  GameObject* chain = engine->Find("Locks/BathroomChain");
  ASSERT_NE(chain, nullptr);
  EXPECT_TRUE(chain->GetComponent<Lock>()->isOpen);
  for (const char* taken : {"Hammer", "LibraryKey", "BoltCutter", "Fuse", "Screwdriver", "LoftKey"})
    EXPECT_NE(PreferencesStore::Get().GetString(taken, "UnUsed"), "UnUsed") << taken;
  Run(
      her, 30, [](PlayerBot& b) { return b.escaped() || b.gameOver(); }, false);
  EXPECT_EQ(Tasks(bot.tasksDone()), AllTasks(0, 15)) << "stuck at: " << bot.doing();
  for (int t = 0; t <= 15; ++t)
    EXPECT_EQ(log->Count(fmt::format("bot: task {} done: ", t)), 1) << t;
  EXPECT_TRUE(bot.escaped());
  EXPECT_GT(log->Count("Enemy: patrols to"), 10) << "she was not about";
  if (HasFailure()) PrintBotLines();
}

}  // namespace
}  // namespace wh::test

namespace wh::test {
namespace {

// Each cutscene of the house, played where the house puts it: its camera sees its actor through
// no wall, floor or furniture at moments through the scene, and it lasts and speaks as a
// cutscene does. (The timelines move their actors in the cutscene's own frame, so a cutscene
// placed badly shows a wall.)
class HouseCutsceneTest : public EngineTest {};

TEST_F(HouseCutsceneTest, EachCameraSeesItsActorThroughNoWall) {
  struct Case {
    const char* cutscene;
    const char* actor;
    float up;                   // the actor's middle, over its origin
    std::vector<double> times;  // seconds into the cutscene
    const char* around = "";    // what the actor stands in (the kid's cage)
  };
  std::vector<Case> cases = {
      {"Intro", "Story/IntroDoor", 1.2f, {12, 18, 23}},
      {"PoliceCutscene", "PoliceCutscene/Officer", 1.0f, {2, 6, 10, 14}},
      {"WifeCutscene", "WifeCutscene/Wife", 1.0f, {2, 9, 15}},
      {"KidCutscene", "KidCutscene/Child", 0.6f, {2, 9, 15}, "Cage"},
      {"KidCutscene", "KidCutscene/Monster", 0.8f, {19, 23}, "Cage"},
      {"FinalCutscene", "FinalCutscene/Gate/Leaf", 0.6f, {2, 8, 14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cutscene) + " / " + c.actor);
    Restart();
    PreferencesStore::Get().SetString("TutorialPlayed", "true");
    LoadError err;
    ASSERT_TRUE(engine->scenes().LoadNow("House", &err)) << err.ToString();
    engine->Frame();
    GameObject* cut = engine->Find(c.cutscene);
    ASSERT_NE(cut, nullptr);
    auto* timeline = cut->GetComponent<TimelinePlayer>();
    ASSERT_NE(timeline, nullptr);
    EXPECT_GE(timeline->duration(), 10);
    EXPECT_LE(timeline->duration(), 40);
    int lines = 0;
    for (auto& track : timeline->tracks)
      if (track.type == TimelineTrackType::Subtitle) lines += static_cast<int>(track.spans.size());
    EXPECT_GE(lines, 4);
    cut->SetActive(true);
    GameObject* cam = engine->Find(std::string(c.cutscene) + "/Cam");
    ASSERT_NE(cam, nullptr);
    for (double t : c.times) {
      // The house goes on meanwhile; a panel it opens (which stops the game) is not the point.
      for (int f = 0; f < 60 * 60 && timeline->time < t; ++f) {
        engine->timeScale = 1;
        engine->Frame();
      }
      ASSERT_GE(timeline->time, t);
      GameObject* actor = engine->Find(c.actor);
      ASSERT_NE(actor, nullptr);
      Physics::SyncTransforms();
      Vec3 from = cam->transform.position();
      Vec3 to = actor->transform.position() + Vec3{0, c.up, 0};
      float d = Distance(from, to);
      RaycastHit hit;
      bool blocked = Physics::Raycast(from, (to - from) * (1 / d), hit, d - 0.3f);
      // The player, held at the wake-up point, is not part of the picture (hidden in a game).
      std::string what = hit.gameObject ? hit.gameObject->Path() : "";
      if (blocked && ((*c.around && what.rfind(c.around, 0) == 0) || what.rfind("Player", 0) == 0))
        blocked = false;
      EXPECT_FALSE(blocked) << "at " << t << " s the camera at " << from.x << ", " << from.y << ", "
                            << from.z << " sees " << what << " before the actor";
    }
  }
}

}  // namespace
}  // namespace wh::test
