/*
 * Runs a sliding-block board whose state is the ID and position of each block. Start shuffles and
 * MovePuzzle plays a move; both first ask Usable, which lets the later code read emptyPuzzle and
 * the blocks unchecked, and both report a finished order through Solved. The activated flag that
 * Solved sets stops later moves.
 */
#include "world/puzzle.h"

#include <string>

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/registry.h"
#include "world/puzzle_block.h"

namespace wh {

WH_COMPONENT(Puzzle) {
  t.Field("emptyPuzzle", &Puzzle::emptyPuzzle)
      .Field("blocks", &Puzzle::blocks)
      .Field("SolvedEvent", &Puzzle::SolvedEvent)
      .Field("randomize", &Puzzle::randomize)
      .Field("activated", &Puzzle::activated)
      .Op("MovePuzzle", &Puzzle::MovePuzzle)
      .Op("CheckBlocks", &Puzzle::CheckBlocks)
      .Op("LoadState", &Puzzle::LoadState);
}

bool Puzzle::Usable() {
  std::string fault;
  GameObject* board = emptyPuzzle ? emptyPuzzle->gameObject()->parent() : nullptr;
  if (!emptyPuzzle) {
    fault = "has no empty block (emptyPuzzle)";
  } else {
    // The loop stops at the first fault, so the one warning names a single block.
    for (size_t i = 0; i < blocks.size() && fault.empty(); ++i) {
      if (!blocks[i])
        fault = "has no block " + std::to_string(i);
      else if (blocks[i]->gameObject()->parent() != board)
        fault = "has the block '" + blocks[i]->gameObject()->Path() +
                "', which is not on the board of the empty block";
    }
  }
  if (fault.empty()) return true;
  // Positions on different boards cannot be compared, so a broken board stays as it is.
  if (!faultSaid_)
    Log::Warningf("puzzle: '{}' {}; its blocks do not move", gameObject()->Path(), fault);
  faultSaid_ = true;
  return false;
}

// Works on squared distance: with slots 0.25 apart, a side neighbour gives 0.0625 and passes, a
// diagonal one gives 0.125 and fails. The empty block itself gives 0 and passes, but swapping it
// with itself changes nothing.
bool Puzzle::IsNextToEmpty(const PuzzleBlock& block) const {
  Vec3 d = block.transform().localPosition() - emptyPuzzle->transform().localPosition();
  return d.sqrMagnitude() < kNeighbourSqr;
}

void Puzzle::Swap(PuzzleBlock& block) {
  PuzzleBlock& empty = *emptyPuzzle;
  Vec3 was = block.transform().position();
  // ID and position change hands together; swapping just one would leave a block's number out of
  // step with where it stands.
  std::swap(block.ID, empty.ID);
  block.transform().SetPosition(empty.transform().position());
  empty.transform().SetPosition(was);
}

bool Puzzle::CheckBlocks() {
  for (size_t i = 0; i < blocks.size(); ++i)
    if (!blocks[i] || blocks[i]->ID != static_cast<int>(i)) return false;
  return true;
}

void Puzzle::Solved() {
  Log::Infof("puzzle: '{}' is solved", gameObject()->Path());
  SolvedEvent.Invoke();
  activated = true;
}

void Puzzle::Start() {
  if (!Usable()) return;
  // An empty list counts as in order, so here there is at least one block for Random::Range to
  // pick and the slot list has something to trim.
  if (randomize && !CheckBlocks()) {
    // Only moves of the game itself, so every board it makes can be solved.
    int n = static_cast<int>(blocks.size());
    // An attempt that picks a block away from the empty one does nothing, so the attempts are an
    // upper limit on the moves made.
    for (int i = 0; i < kShuffleAttempts; ++i) {
      PuzzleBlock& b = *blocks[Random::Range(0, n)];
      if (IsNextToEmpty(b)) Swap(b);
    }
    std::string slots;
    for (const Ref<PuzzleBlock>& b : blocks) slots += std::to_string(b->ID) + " ";
    Log::Infof("puzzle: '{}' shuffled: blocks in slots {}, empty in {}", gameObject()->Path(),
               slots.substr(0, slots.size() - 1), emptyPuzzle->ID);
  }
  if (CheckBlocks()) Solved();
}

void Puzzle::MovePuzzle(PuzzleBlock* block) {
  if (!block) {
    Log::Warningf("puzzle: '{}' was given no block to move", gameObject()->Path());
    return;
  }
  if (!Usable()) return;
  if (block->gameObject()->parent() != emptyPuzzle->gameObject()->parent()) {
    Log::Warningf("puzzle: the block '{}' is not on the board of '{}'; it does not move",
                  block->gameObject()->Path(), gameObject()->Path());
    return;
  }
  if (activated) return;
  // A board restored in order by a continued game is reported by the first action on any block,
  // before that action could take it out of order again.
  if (CheckBlocks()) {
    Solved();
    return;
  }
  if (IsNextToEmpty(*block)) {
    Swap(*block);
    Log::Infof("puzzle: '{}' moves to slot {}", block->gameObject()->Path(), block->ID);
  }
  if (CheckBlocks()) Solved();
}

void Puzzle::LoadState() {
  if (activated) SolvedEvent.Invoke();
}

}  // namespace wh
