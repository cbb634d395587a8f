// Gentle puts its factors over the scene's values; Normal leaves every value of the scene as it is.
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/render/windowed.h"

#include "platform/navigation/nav_mesh_agent.h"
#include "platform/ui/text.h"
#include "settings/difficulty_panel.h"
#include "settings/game_settings.h"
#include "settings_fixture.h"

namespace wh::test {
namespace {

// Writes references as the paths of their objects.
class PathRefs : public RefResolver {
 public:
  // The tests here only write fields out, so the callback is dropped and never called.
  void Resolve(const json&, std::function<void(GameObject*)>) override {}
  // A path reads the same after every load, where the address of a reloaded object need not. A
  // null target becomes JSON null, so an empty reference equals another empty reference.
  json Write(const GameObject* target) override { return target ? json(target->Path()) : json(); }
};

// Every serialised field of the enemy, by name.
std::map<std::string, json> Fields(const Enemy& e) {
  // Goes through the type's own field table, so a newly serialised field joins the comparison
  // without a change here.
  PathRefs refs;
  std::map<std::string, json> out;
  for (const FieldInfo& f : e.type()->fields) out[f.name] = f.write(&e, refs);
  return out;
}

class DifficultyTest : public SettingsTest {
 protected:
  // The scene loaded with the difficulty stored as `level` (nothing stored: -1).
  std::map<std::string, json> LoadWith(int level) {
    // The order matters: the preferences are emptied, set and flushed before LoadKept, so the
    // scene loads with the level already stored. DeleteAll is what makes -1 mean that the key is
    // absent, not merely left from an earlier load.
    Restart(true);
    engine->prefs().DeleteAll();
    if (level >= 0) engine->prefs().SetInt("Difficulty", level);
    engine->prefs().Flush();
    LoadKept();
    return Fields(*enemy);
  }
};

TEST_F(DifficultyTest, NormalLeavesEveryEnemyFieldAsTheSceneHasIt) {
  std::map<std::string, json> scene = LoadWith(-1);
  // Copied out as plain numbers before the second load, so that they still hold the first load's
  // values when compared.
  int days = gc->lifeCount;
  float agentSpeed = enemy->GetComponent<NavMeshAgent>()->speed;
  std::map<std::string, json> normal = LoadWith(0);
  EXPECT_EQ(normal, scene);
  EXPECT_EQ(gc->lifeCount, days);
  EXPECT_EQ(enemy->GetComponent<NavMeshAgent>()->speed, agentSpeed);
  // And the scene's values are what the applier kept as the scene's.
  EXPECT_EQ(applier->sceneValues.seeDistance, enemy->seeDistance);
  EXPECT_EQ(applier->sceneValues.walkSpeed, enemy->walkSpeed);
}

TEST_F(DifficultyTest, GentleChangesSightHearingSpeedAndDaysByItsFactors) {
  // Level 0 serves as the baseline; that it equals the scene's own values is what the test above
  // establishes.
  std::map<std::string, json> scene = LoadWith(0);
  float see = enemy->seeDistance, hear = enemy->closeDistance, walk = enemy->walkSpeed;
  int days = gc->lifeCount;
  // A baseline of zero would satisfy the products below with any factor, since 0 * f is 0.
  ASSERT_GT(see, 0);
  ASSERT_GT(hear, 0);
  ASSERT_GT(walk, 0);
  std::map<std::string, json> gentle = LoadWith(1);
  DifficultyFactors f = DifficultyFactors::For(Difficulty::Gentle);
  EXPECT_FLOAT_EQ(enemy->seeDistance, see * f.sight);
  EXPECT_FLOAT_EQ(enemy->closeDistance, hear * f.hearing);
  EXPECT_FLOAT_EQ(enemy->walkSpeed, walk * f.speed);
  // The expected agent speed comes from the enemy's walkSpeed, not from the agent's earlier speed,
  // so this also checks that the scaled value reaches the agent.
  EXPECT_FLOAT_EQ(enemy->GetComponent<NavMeshAgent>()->speed, walk * f.speed);
  // The product is cut towards zero, not rounded: 5 days at a factor of 1.5 would give 7.5 and so
  // 7.
  EXPECT_EQ(gc->lifeCount, static_cast<int>(days * f.days));
  // The products above would also hold with every factor at 1; these bounds make sure that Gentle
  // really eases the game, with weaker senses, slower steps and more days.
  EXPECT_LT(f.sight, 1);
  EXPECT_LT(f.hearing, 1);
  EXPECT_LT(f.speed, 1);
  EXPECT_GT(f.days, 1);
  // Nothing else of hers is changed.
  for (auto& [name, value] : scene) {
    // The three scaled fields are left out by name. Should a field be missing from `gentle`,
    // operator[] yields null, which differs from any value the scene had.
    if (name != "seeDistance" && name != "closeDistance" && name != "walkSpeed") {
      EXPECT_EQ(gentle[name], value) << name;
    }
  }
  // The pause panel says which it is.
  gc->PauseGame();
  Frames(1);
  EXPECT_EQ(Obj("HUD/PausePanel/Frame/Difficulty")->GetComponent<Text>()->text,
            "Difficulty: Gentle");
}

TEST_F(DifficultyTest, TheChooserStoresTheChoiceAndTellsTheMenu) {
  // Starting with nothing stored is what gives the HasKey check below its meaning.
  LoadWith(-1);
  LoadError err;
  GameObject* p = engine->scenes().InstantiatePrefab("DifficultyPanel", Obj("HUD"), &err);
  ASSERT_TRUE(p) << err.ToString();
  auto* chooser = p->GetComponent<DifficultyPanel>();
  chooser->Open();
  Frames(1);
  EXPECT_TRUE(Shown("HUD/DifficultyPanel"));
  if (const char* shots = std::getenv("WAKEHOUSE_SHOTS"); shots && *shots) {
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(WriteOffscreenScreenshot(*engine, std::string(shots) + "/Difficulty_1280x720.png",
                                         1280, 720));
  }
  int chosen = 0;
  chooser->onChosen.AddListener([&] { ++chosen; });
  // 3 is not a level, so the choice is ignored as a whole: no listener runs and no key is written.
  // Choose(1) then does both, which shows that the listener was attached properly.
  chooser->Choose(3);
  EXPECT_EQ(chosen, 0);
  EXPECT_FALSE(engine->prefs().HasKey("Difficulty"));
  chooser->Choose(1);
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(engine->prefs().GetInt("Difficulty", -1), 1);
  EXPECT_NE(chooser->description->text.find("less far"), std::string::npos);
}

}  // namespace
}  // namespace wh::test
