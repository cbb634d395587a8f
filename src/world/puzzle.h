#pragma once
// A sliding-block puzzle: numbered blocks and one empty block, all children of one board. A block
// next to the empty one (closer than sqrt(0.1) in the board's units, so horizontal and vertical
// neighbours only) swaps places and slot numbers with it. Once every block is in its home slot
// (block i in slot i) the puzzle fires its event and its blocks no longer move.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/event_list.h"

namespace wh {

class PuzzleBlock;

class Puzzle : public Component {
 public:
  static constexpr int kShuffleAttempts = 500;
  static constexpr float kNeighbourSqr = 0.1f;

  Ref<PuzzleBlock> emptyPuzzle;
  std::vector<Ref<PuzzleBlock>> blocks;  // entry i is home when its ID is i
  EventList SolvedEvent;
  bool randomize = false;
  bool activated = false;  // solved; not saved

  // Shuffles an unsolved board when asked to, then reports a board that is already solved.
  void Start() override;
  void MovePuzzle(PuzzleBlock* block);
  // True when every block is in its home slot (a board without blocks is).
  bool CheckBlocks();
  // After a restore: fires the event again when the puzzle is solved.
  void LoadState();
  bool IsNextToEmpty(const PuzzleBlock& block) const;

 private:
  // Whether the scene data makes a board; says what is wrong once.
  bool Usable();
  void Swap(PuzzleBlock& block);
  void Solved();
  bool faultSaid_ = false;
};

}  // namespace wh
