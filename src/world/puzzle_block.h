#pragma once
// One block of a sliding-block puzzle, the empty one included. `ID` is the slot it stands in now;
// the save file keeps it with the block's position.
#include "platform/core/component.h"

namespace wh {

class Puzzle;

class PuzzleBlock : public Component {
 public:
  Ref<Puzzle> puzzle;
  int ID = 0;

  // The player's action on the block (bound in the scene).
  void PuzzleMoveBlock();

 private:
  bool faultSaid_ = false;
};

}  // namespace wh
