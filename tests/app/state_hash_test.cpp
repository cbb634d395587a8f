#include "platform/core/state_hash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "actors/enemy.h"
#include "app/player_bot.h"
#include "platform/core/game_object.h"
#include "platform/core/preferences_store.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "services/ad_mediation.h"
#include "support/engine_fixture.h"

namespace wh::test {
namespace {

class StateHashTest : public EngineTest {
 protected:
  void LoadHouse() {
    LoadError err;
    ASSERT_TRUE(engine->scenes().LoadNow("House", &err)) << err.ToString();
    Frames(2);
  }
  Enemy& Her() {
    GameObject* o = engine->Find("Enemy");
    EXPECT_NE(o, nullptr);
    return *o->GetComponent<Enemy>();
  }
};

// A hash that missed a part of the state would let two runs that went apart look the same: each
// change, however small, must turn it, and nothing else may.
TEST_F(StateHashTest, EveryPartOfTheStateTurnsTheHash) {
  ASSERT_NO_FATAL_FAILURE(LoadHouse());
  GameObject* o = engine->Find("Enemy");
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->GetComponent<Enemy>(), nullptr);
  GameObject* child = nullptr;
  engine->ForEachObject([&](GameObject& g) {
    if (!child && g.parent() && g.activeSelf() && !g.components().empty()) child = &g;
  });
  ASSERT_NE(child, nullptr);
  Transform& t = o->transform;
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"a position's last bit",
       [&] {
         Vec3 p = t.localPosition();
         t.SetLocalPosition({std::nextafter(p.x, 1e9f), p.y, p.z});
       }},
      {"a turn",
       [&] {
         t.SetLocalEulerAngles(t.localEulerAngles() + Vec3{0, 1, 0});
       }},
      {"a scale",
       [&] {
         t.SetLocalScale({1, 1.001f, 1});
       }},
      {"a child's position",
       [&] {
         child->transform.SetLocalPosition(child->transform.localPosition() + Vec3{0, 0, 1});
       }},
      {"a child made inactive", [&] { child->SetActive(false); }},
      {"a component disabled", [&] { child->components().front()->SetEnabled(false); }},
      {"her sight", [&] { Her().seePlayer = true; }},
      {"her chase", [&] { Her().chasePlayer = true; }},
      {"her search", [&] { Her().searchState = 2; }},
      {"her way point", [&] { Her().wpID += 1; }},
      {"her catch", [&] { Her().catchPlayerState = 1; }},
      {"where she last saw the player",
       [&] {
         Her().lastSawPoint = {1, 2, 3};
       }},
      {"a preference written", [&] { engine->prefs().SetInt("Days", 2); }},
      {"a preference's value", [&] { engine->prefs().SetInt("Days", 3); }},
      {"a preference's kind", [&] { engine->prefs().SetFloat("Days", 3); }},
      {"a preference deleted", [&] { engine->prefs().DeleteKey("Days"); }},
  };
  uint64_t before = StateHash(*engine);
  EXPECT_EQ(StateHash(*engine), before) << "the same state hashed twice";
  for (const Case& c : cases) {
    c.change();
    uint64_t after = StateHash(*engine);
    EXPECT_NE(after, before) << c.what;
    before = after;
  }
}

// The bot plays the house with her about, from a fresh engine and the same seed, twice in one
// process: state kept between engines (statics, caches, the random source) would part them. Two
// processes are compared by `determinism --autoplay` (ctest game.bot_playthrough_same_state_hash).
// A part of the playthrough is enough to take in her patrol, a chase and a death; how far the bot
// gets does not matter, only that both runs agree.
TEST_F(StateHashTest, TheBotsPlaythroughRepeatsInANewEngine) {
  constexpr long kFrames = 60L * 90;
  auto play = [&](std::vector<std::string>* said) {
    Restart();
    Random::Seed(5);
    engine->service<AdMediation>().unattended = true;
    PlayerBot& bot = engine->service<PlayerBot>();
    bot.quitAtEnd = true;
    size_t first = log->lines.size();
    LoadError err;
    EXPECT_TRUE(engine->scenes().LoadNow("House", &err)) << err.ToString();
    for (long f = 0; f < kFrames && !engine->quitRequested(); ++f) engine->Frame();
    for (size_t i = first; i < log->lines.size(); ++i)
      said->push_back(std::to_string(log->lines[i].frame) + " " + log->lines[i].text);
    return StateHash(*engine);
  };
  std::vector<std::string> one, two;
  uint64_t a = play(&one);
  uint64_t b = play(&two);
  EXPECT_EQ(a, b);
  // Where they parted, if they did: the first log line that differs.
  for (size_t i = 0; i < std::min(one.size(), two.size()); ++i)
    if (one[i] != two[i]) {
      ADD_FAILURE() << "line " << i << " differs:\n  " << one[i] << "\n  " << two[i];
      break;
    }
  EXPECT_EQ(one.size(), two.size());
}

}  // namespace
}  // namespace wh::test
