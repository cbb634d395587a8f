// The sliding-block puzzle: which blocks move, what a move swaps, when the puzzle counts as solved,
// the shuffle at start (and that every board it makes can be solved), a restored board, and scene
// data that makes no board.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <queue>
#include <unordered_map>
#include <vector>

#include "platform/core/random.h"
#include "platform/core/registry.h"
#include "world/interact_call_event.h"
#include "world/puzzle.h"
#include "world/puzzle_block.h"
#include "world/world_level.h"

namespace wh::test {
namespace {

std::string Dump(const MemorySink& log) {
  std::string all;
  for (const LogLine& l : log.lines) all += l.text + "\n";
  return all;
}

constexpr int kSlots = 9;  // a 3 x 3 board: eight blocks and the empty one
constexpr float kStep = 0.25f;

// Slot s of the board, in the board's units: rows from the top, columns from the left.
Vec3 SlotPos(int s) {
  return {static_cast<float>(s % 3) * kStep, -static_cast<float>(s / 3) * kStep, 0};
}

// The slot of block 0..7, then of the empty block.
using Layout = std::array<int, kSlots>;
constexpr Layout kSolved = {0, 1, 2, 3, 4, 5, 6, 7, 8};

struct Board {
  Puzzle* puzzle = nullptr;
  GameObject* board = nullptr;
  std::vector<PuzzleBlock*> blocks;  // 0..7, then the empty one
  int solved = 0;                    // times the event fired

  PuzzleBlock* empty() const { return blocks.back(); }
  PuzzleBlock* At(int slot) const {
    for (PuzzleBlock* b : blocks)
      if (b->ID == slot) return b;
    return nullptr;
  }
  Layout layout() const {
    Layout l{};
    for (int i = 0; i < kSlots; ++i) l[i] = blocks[i]->ID;
    return l;
  }
};

// A board at `origin`, turned `yaw` degrees, each block in the slot `layout` gives it.
Board MakeBoard(Engine& e, const Layout& layout, bool randomize, Vec3 origin = {}, float yaw = 0) {
  Board b;
  GameObject* root = e.CreateObject("Puzzle");
  b.puzzle = root->AddComponent<Puzzle>();
  b.puzzle->randomize = randomize;
  b.board = e.CreateObject("Blocks", root);
  root->transform.SetPositionAndRotation(origin, Euler(0, yaw, 0));
  for (int i = 0; i < kSlots; ++i) {
    GameObject* o = e.CreateObject(i < 8 ? "Block" + std::to_string(i) : "Empty", b.board);
    o->transform.SetLocalPosition(SlotPos(layout[i]));
    auto* block = o->AddComponent<PuzzleBlock>();
    block->puzzle = b.puzzle;
    block->ID = layout[i];
    b.blocks.push_back(block);
    if (i < 8) b.puzzle->blocks.push_back(block);
  }
  b.puzzle->emptyPuzzle = b.empty();
  return b;
}

class PuzzleTest : public EngineTest {
 protected:
  // A board that counts its solved events.
  Board Make(const Layout& layout, bool randomize = false) {
    Board b = MakeBoard(*engine, layout, randomize);
    b.puzzle->SolvedEvent.AddListener([this] { ++solvedCount; });
    return b;
  }
  int solvedCount = 0;
};

// Two moves from solved (block 7 down into the corner, block 4 down after it): the empty slot is
// the centre, block 4 below it and block 7 in the corner.
constexpr Layout kEmptyInCentre = {0, 1, 2, 3, 7, 5, 6, 8, 4};

struct MoveCase {
  int slot;  // the slot acted on
  bool moves;
};
class AdjacencyRule : public PuzzleTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(AdjacencyRule, OnlyHorizontalAndVerticalNeighboursOfTheEmptySlotMove) {
  const MoveCase& c = GetParam();
  Board b = Make(kEmptyInCentre);
  Frames(1);
  PuzzleBlock* block = b.At(c.slot);
  ASSERT_NE(block, b.empty());
  Vec3 blockWas = block->transform().position(), emptyWas = b.empty()->transform().position();
  block->PuzzleMoveBlock();
  if (c.moves) {
    EXPECT_EQ(block->ID, 4) << "slot " << c.slot;
    EXPECT_EQ(b.empty()->ID, c.slot);
    EXPECT_EQ(block->transform().position(), emptyWas);
    EXPECT_EQ(b.empty()->transform().position(), blockWas);
  } else {
    EXPECT_EQ(block->ID, c.slot);
    EXPECT_EQ(b.empty()->ID, 4);
    EXPECT_EQ(block->transform().position(), blockWas);
  }
  EXPECT_EQ(solvedCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Puzzle, AdjacencyRule,
                         ::testing::Values(MoveCase{1, true}, MoveCase{3, true}, MoveCase{5, true},
                                           MoveCase{7, true}, MoveCase{0, false},
                                           MoveCase{2, false}, MoveCase{6, false},
                                           MoveCase{8, false}),
                         [](const auto& info) { return "Slot" + std::to_string(info.param.slot); });

TEST_F(PuzzleTest, BlocksTwoSlotsAwayDoNotMoveOnATurnedBoard) {
  // The rule looks at the board's own units, wherever the board stands and however it is turned.
  Board b = MakeBoard(*engine, {8, 1, 2, 3, 4, 5, 6, 7, 0}, false, {3, 1, 2}, 90);
  Frames(1);
  b.At(2)->PuzzleMoveBlock();  // same row, two apart
  b.At(8)->PuzzleMoveBlock();  // the far corner
  b.At(4)->PuzzleMoveBlock();  // diagonal
  EXPECT_EQ(b.empty()->ID, 0);
  b.At(1)->PuzzleMoveBlock();
  EXPECT_EQ(b.empty()->ID, 1);
  EXPECT_EQ(b.blocks[1]->ID, 0);
}

TEST_F(PuzzleTest, CheckBlocksWantsEveryBlockHome) {
  Board b = Make(kEmptyInCentre);
  EXPECT_FALSE(b.puzzle->CheckBlocks());
  b.blocks[4]->ID = 4;
  EXPECT_FALSE(b.puzzle->CheckBlocks());
  b.blocks[7]->ID = 7;  // only the numbered blocks count, not the empty one
  EXPECT_TRUE(b.puzzle->CheckBlocks());
  b.puzzle->blocks.clear();
  EXPECT_TRUE(b.puzzle->CheckBlocks()) << "a board without blocks is solved";
}

TEST_F(PuzzleTest, TheMoveThatSolvesFiresOnceAndThenNothingMoves) {
  Board b = Make(kEmptyInCentre);
  Frames(1);
  EXPECT_FALSE(b.puzzle->activated);
  b.blocks[7]->PuzzleMoveBlock();  // in the corner, diagonal to the empty centre
  b.blocks[4]->PuzzleMoveBlock();  // block 4 goes home, the empty slot down
  EXPECT_EQ(solvedCount, 0);
  b.blocks[7]->PuzzleMoveBlock();  // and block 7 after it
  EXPECT_EQ(b.layout(), kSolved);
  EXPECT_EQ(solvedCount, 1);
  EXPECT_TRUE(b.puzzle->activated);
  EXPECT_EQ(log->Count("puzzle: 'Puzzle' is solved"), 1);
  Vec3 was = b.blocks[7]->transform().position();
  b.blocks[7]->PuzzleMoveBlock();  // a neighbour of the empty slot
  b.blocks[5]->PuzzleMoveBlock();
  EXPECT_EQ(b.layout(), kSolved);
  EXPECT_EQ(b.blocks[7]->transform().position(), was);
  EXPECT_EQ(solvedCount, 1);
}

TEST_F(PuzzleTest, LoadStateFiresAgainOnlyWhenSolved) {
  Board b = Make(kEmptyInCentre);
  Frames(1);
  b.puzzle->LoadState();
  EXPECT_EQ(solvedCount, 0);
  b.blocks[4]->PuzzleMoveBlock();
  b.blocks[7]->PuzzleMoveBlock();
  b.puzzle->LoadState();
  EXPECT_EQ(solvedCount, 2);
}

TEST_F(PuzzleTest, ARestoredBoardInOrderIsReportedByTheFirstActionOnAnyBlock) {
  for (int acted : {0, 7}) {  // far from the empty slot, and next to it
    Board b = Make(kEmptyInCentre);
    solvedCount = 0;
    Frames(1);
    // What a continued game restores: ids and positions in order; `activated` is not saved.
    for (int i = 0; i < kSlots; ++i) {
      b.blocks[i]->ID = i;
      b.blocks[i]->transform().SetLocalPosition(SlotPos(i));
    }
    EXPECT_EQ(solvedCount, 0);
    b.blocks[acted]->PuzzleMoveBlock();
    EXPECT_EQ(solvedCount, 1) << "block " << acted;
    EXPECT_EQ(b.layout(), kSolved) << "block " << acted;
    engine->Destroy(b.puzzle->gameObject());
    Frames(1);
  }
}

// ---- the shuffle ----

// What the shuffle does, on slot numbers alone: the same draws, the same rule.
bool Neighbours(int a, int b) {
  return (SlotPos(a) - SlotPos(b)).sqrMagnitude() < Puzzle::kNeighbourSqr;
}
Layout ShuffleModel(Layout l, int attempts) {
  for (int i = 0; i < attempts; ++i) {
    int r = Random::Range(0, 8);
    if (Neighbours(l[r], l[8])) std::swap(l[r], l[8]);
  }
  return l;
}

TEST_F(PuzzleTest, AnUnsolvedBoardIsShuffledWithExactly500Attempts) {
  for (uint64_t seed : {1u, 7u, 42u}) {
    Random::Seed(seed);
    Layout expected = ShuffleModel(kEmptyInCentre, Puzzle::kShuffleAttempts);
    int next = Random::Range(0, 1000000);
    Random::Seed(seed);
    Board b = Make(kEmptyInCentre, true);
    Frames(1);
    EXPECT_EQ(b.layout(), expected) << "seed " << seed;
    EXPECT_EQ(Random::Range(0, 1000000), next) << "seed " << seed << ": draws beyond 500";
    for (PuzzleBlock* block : b.blocks)
      EXPECT_EQ(block->transform().localPosition(), SlotPos(block->ID));
    engine->Destroy(b.puzzle->gameObject());
    Frames(1);
  }
  EXPECT_EQ(solvedCount, 0);
}

TEST_F(PuzzleTest, ABoardThatStartsSolvedIsNotShuffledAndFiresAtOnce) {
  Random::Seed(3);
  int first = Random::Range(0, 1000000);
  Random::Seed(3);
  Board b = Make(kSolved, true);
  Frames(1);
  EXPECT_EQ(b.layout(), kSolved);
  EXPECT_EQ(Random::Range(0, 1000000), first) << "the random source was drawn on";
  EXPECT_EQ(solvedCount, 1);
  EXPECT_TRUE(b.puzzle->activated);
  Frames(3);
  EXPECT_EQ(solvedCount, 1);
}

TEST_F(PuzzleTest, WithoutRandomizeTheBoardStaysAsPlaced) {
  Board b = Make(kEmptyInCentre, false);
  Frames(2);
  EXPECT_EQ(b.layout(), kEmptyInCentre);
  EXPECT_EQ(solvedCount, 0);
}

// Breadth-first search over the game's own moves (a block next to the empty slot swaps with it),
// once, from the solved board outwards: moves can be undone, so the way back from any board it
// reaches is the way to solve that board. Boards are packed four bits a slot.
class Solver {
 public:
  Solver() {
    std::queue<Layout> open;
    came_[Pack(kSolved)] = {Pack(kSolved), -1};
    open.push(kSolved);
    while (!open.empty()) {
      Layout l = open.front();
      open.pop();
      for (int i = 0; i < 8; ++i) {
        if (!Neighbours(l[i], l[8])) continue;
        Layout n = l;
        std::swap(n[i], n[8]);
        // From n, acting on block i (now where l's empty slot was) leads back to l.
        if (came_.emplace(Pack(n), std::pair{Pack(l), n[i]}).second) open.push(n);
      }
    }
  }
  size_t reachable() const { return came_.size(); }
  // The slots to act on, in turn, from `from` to the solved board; none when it cannot be reached.
  std::optional<std::vector<int>> Solve(const Layout& from) const {
    std::vector<int> path;
    for (uint64_t at = Pack(from);;) {
      auto it = came_.find(at);
      if (it == came_.end()) return std::nullopt;
      if (it->second.second < 0) return path;
      path.push_back(it->second.second);
      at = it->second.first;
    }
  }

 private:
  static uint64_t Pack(const Layout& l) {
    uint64_t k = 0;
    for (int s : l) k = k << 4 | static_cast<uint64_t>(s);
    return k;
  }
  std::unordered_map<uint64_t, std::pair<uint64_t, int>> came_;  // board -> (next board, slot)
};

TEST_F(PuzzleTest, EveryShuffledBoardIsSolvedByItsOwnMoves) {
  const Solver solver;
  // Half of all 9! boards: the ones the game's moves can reach, and no others.
  EXPECT_EQ(solver.reachable(), 181440u);
  EXPECT_FALSE(solver.Solve({1, 0, 2, 3, 4, 5, 6, 7, 8})) << "two tiles swapped by hand";
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    Random::Seed(seed);
    Board b = Make(kEmptyInCentre, true);
    solvedCount = 0;
    Frames(1);
    std::optional<std::vector<int>> path = solver.Solve(b.layout());
    ASSERT_TRUE(path) << "seed " << seed << ": the shuffle made a board that cannot be solved";
    EXPECT_LE(path->size(), 31u) << "no 3 x 3 board needs more";
    for (size_t m = 0; m < path->size(); ++m) {
      EXPECT_EQ(solvedCount, 0) << "seed " << seed << ", move " << m;
      b.At((*path)[m])->PuzzleMoveBlock();
    }
    EXPECT_EQ(b.layout(), kSolved) << "seed " << seed;
    EXPECT_EQ(solvedCount, 1) << "seed " << seed;
    engine->Destroy(b.puzzle->gameObject());
    Frames(1);
  }
}

// ---- scene data that makes no board ----

enum class Fault { NoEmptyBlock, BlockOnAnotherBoard, MissingBlock, BlockWithoutPuzzle };
struct FaultCase {
  Fault fault;
  const char* line;
};
class BadBoard : public PuzzleTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(BadBoard, SaysSoOnceAndNothingMoves) {
  const FaultCase& c = GetParam();
  Board b = Make(kEmptyInCentre, true);
  switch (c.fault) {
    case Fault::NoEmptyBlock:
      b.puzzle->emptyPuzzle = nullptr;
      break;
    case Fault::BlockOnAnotherBoard:
      b.blocks[3]->gameObject()->SetParent(nullptr, true);
      break;
    case Fault::MissingBlock:
      b.puzzle->blocks[2] = nullptr;
      break;
    case Fault::BlockWithoutPuzzle:
      b.puzzle->randomize = false;
      b.blocks[5]->puzzle = nullptr;
      break;
  }
  Frames(1);
  Layout before = b.layout();
  std::vector<Vec3> where;
  for (PuzzleBlock* block : b.blocks) where.push_back(block->transform().position());
  for (int i = 0; i < 3; ++i) {
    b.blocks[5]->PuzzleMoveBlock();  // next to the empty slot
    if (c.fault != Fault::BlockWithoutPuzzle) b.blocks[3]->PuzzleMoveBlock();
    Frames(1);
  }
  EXPECT_EQ(b.layout(), before);
  for (int i = 0; i < kSlots; ++i) EXPECT_EQ(b.blocks[i]->transform().position(), where[i]);
  EXPECT_EQ(log->Count(c.line), 1) << Dump(*log);
  EXPECT_EQ(log->CountLevel(LogLevel::Warning), 1) << Dump(*log);
  EXPECT_EQ(Errors(), 0) << Dump(*log);
  EXPECT_EQ(solvedCount, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Puzzle, BadBoard,
    ::testing::Values(
        FaultCase{Fault::NoEmptyBlock, "puzzle: 'Puzzle' has no empty block (emptyPuzzle)"},
        FaultCase{Fault::BlockOnAnotherBoard,
                  "has the block 'Block3', which is not on the board of the empty block"},
        FaultCase{Fault::MissingBlock, "puzzle: 'Puzzle' has no block 2"},
        FaultCase{Fault::BlockWithoutPuzzle,
                  "puzzle: the block 'Puzzle/Blocks/Block5' has no puzzle; it does not move"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(PuzzleTest, ABlockOfAnotherBoardHandedToThePuzzleDoesNotMove) {
  Board b = Make(kEmptyInCentre);
  Board other = MakeBoard(*engine, kEmptyInCentre, false, {5, 0, 0});
  Frames(1);
  b.puzzle->MovePuzzle(other.blocks[1]);
  b.puzzle->MovePuzzle(nullptr);
  EXPECT_EQ(b.layout(), kEmptyInCentre);
  EXPECT_EQ(other.layout(), kEmptyInCentre);
  EXPECT_EQ(log->Count("is not on the board of 'Puzzle'; it does not move"), 1);
  EXPECT_EQ(log->Count("was given no block to move"), 1);
  EXPECT_EQ(Errors(), 0);
}

// ---- through the interaction ray ----

TEST_F(WorldTest, TheRayMovesTheBlockItIsAimedAt) {
  // The board hangs 2 m ahead, facing the ray; each block carries the call to move itself.
  Board b = MakeBoard(*engine, kEmptyInCentre, false, {-0.25f, 0.25f, 2});
  int solved = 0;
  b.puzzle->SolvedEvent.AddListener([&] { ++solved; });
  for (PuzzleBlock* block : b.blocks) {
    if (block == b.empty()) continue;
    GameObject* o = block->gameObject();
    o->tag = kTag;
    o->AddComponent<BoxCollider>()->size = {0.22f, 0.22f, 0.05f};
    o->AddComponent<InteractCallEvent>()->interactEvent.calls.push_back(
        EventCall{o, "PuzzleBlock", "PuzzleMoveBlock", {}, false});
  }
  Frames(1);
  level->Aim(b.blocks[0]->gameObject());  // a corner: diagonal to the empty centre
  PressFrame();
  EXPECT_EQ(level->interact->target(), b.blocks[0]->gameObject());
  EXPECT_EQ(b.empty()->ID, 4);
  for (int moved : {4, 7}) {  // below the centre, then the corner
    level->Aim(b.blocks[moved]->gameObject());
    PressFrame();
    EXPECT_EQ(level->interact->target(), b.blocks[moved]->gameObject());
  }
  EXPECT_EQ(b.layout(), kSolved);
  EXPECT_EQ(solved, 1);
  // The empty slot has no collider: the ray passes through it.
  level->Aim(b.empty()->gameObject());
  Frames(1);
  EXPECT_EQ(level->interact->target(), nullptr);
  EXPECT_EQ(Errors(), 0);
}

}  // namespace
}  // namespace wh::test
