/*
 * Passes the player's action on a block to its puzzle, which decides whether the block moves. A
 * block without a puzzle warns once, however often it is used.
 */
#include "world/puzzle_block.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "world/puzzle.h"

namespace wh {

WH_COMPONENT(PuzzleBlock) {
  t.Field("puzzle", &PuzzleBlock::puzzle)
      .Field("ID", &PuzzleBlock::ID)
      .Op("PuzzleMoveBlock", &PuzzleBlock::PuzzleMoveBlock);
}

void PuzzleBlock::PuzzleMoveBlock() {
  if (!puzzle) {
    if (!faultSaid_)
      Log::Warningf("puzzle: the block '{}' has no puzzle; it does not move", gameObject()->Path());
    faultSaid_ = true;
    return;
  }
  puzzle->MovePuzzle(this);
}

}  // namespace wh
