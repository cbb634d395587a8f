// A scene in steady state allocates nothing per frame: EnemyHouse, her patrolling with the
// player hidden, then chasing a player in plain view, counted by a replaced global operator new.
// With WH_ALLOC_TRACE=1 in the environment every counted allocation prints its call stack to
// stderr, to find the one that crept in.
#include <execinfo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

#include "actors/enemy.h"
#include "actors/hide_place.h"
#include "actors/player_controller.h"
#include "gameplay/game_controll.h"
#include "platform/audio/audio.h"
#include "platform/core/preferences_store.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "services/ad_mediation.h"
#include "support/engine_fixture.h"

namespace {
bool gCounting = false;
bool gTrace = false;
bool gInTrace = false;
long gAllocs = 0;

void Counted() {
  if (!gCounting) return;
  ++gAllocs;
  if (gTrace && !gInTrace) {
    gInTrace = true;
    void* frames[24];
    int n = backtrace(frames, 24);
    static const char line[] = "---- allocation\n";
    (void)!write(2, line, sizeof line - 1);
    backtrace_symbols_fd(frames, n, 2);
    gInTrace = false;
  }
}
}  // namespace

void* operator new(std::size_t n) {
  Counted();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  Counted();
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return operator new(n, std::nothrow);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace wh::test {
namespace {

class SteadyFrameAllocTest : public EngineTest {
 protected:
  void SetUp() override {
    Audio::AllowDevice(false);
    Random::Seed(3);
    PreferencesStore::Get().SetString("TutorialPlayed", "true");
    engine->service<AdMediation>().settings.interstitial.fillRate = 0;
    LoadError err;
    ASSERT_TRUE(engine->scenes().LoadNow("EnemyHouse", &err)) << err.ToString();
    auto* game = engine->FindObjectOfType<GameControll>();
    player = engine->FindObjectOfType<PlayerController>();
    ASSERT_TRUE(game && player);
    Frames(1);
    game->OkObjective();
    Seconds(8.5f);  // days screen, respawn, release
    enemy = engine->FindObjectOfType<Enemy>();
    ASSERT_TRUE(enemy && !player->locked);
    gTrace = std::getenv("WH_ALLOC_TRACE") != nullptr;
  }
  // Allocations of `frames` frames after `warmUp` uncounted ones.
  long Count(int warmUp, int frames) {
    Frames(warmUp);
    gAllocs = 0;
    gCounting = true;
    Frames(frames);
    gCounting = false;
    return gAllocs;
  }
  PlayerController* player = nullptr;
  Enemy* enemy = nullptr;
};

// The sequences' frame pool is off under AddressSanitizer, so that a freed frame is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Nothing allocates every frame; what is left are events of the game (a log line, a sound
// starting, a wait begun at a patrol stop), far fewer than one a frame.
TEST_F(SteadyFrameAllocTest, PatrolAndChaseAllocateNothingPerFrame) {
  if (kAddressSanitizer)
    GTEST_SKIP() << "under AddressSanitizer every sequence frame is its own allocation";
  constexpr long kFrames = 300;
  // Hidden in the bed, out of her sight and hearing: she walks her patrol through the rooms.
  player->hidePlace = engine->Find("Bed")->GetComponent<HidePlace>();
  player->lockedMovement = true;
  EXPECT_LT(Count(900, kFrames), kFrames / 10) << "patrolling";
  EXPECT_FALSE(enemy->seePlayer);
  // In plain view but never in reach: a new path to the player every frame.
  player->hidePlace = nullptr;
  enemy->catchDistance = 0;
  player->transform().SetPosition({7.5f, 1, 4.5f});
  enemy->transform().SetPositionAndRotation({10.5f, 0, 1.5f}, Euler(0, -45, 0));
  EXPECT_LT(Count(60, kFrames), kFrames / 10) << "chasing";
  EXPECT_TRUE(enemy->seePlayer);
  EXPECT_EQ(Errors(), 0);
}

}  // namespace
}  // namespace wh::test
