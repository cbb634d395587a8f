#pragma once
// Shows the chosen look's model of the menu at its display place; the other models wait at
// their default place.
#include <vector>

#include "platform/core/component.h"

namespace wh {

class SelectionContainer : public Component {
 public:
  Ref<GameObject> selectionContainer;  // where the chosen model is shown
  Ref<GameObject> mainContainer;       // the models' normal parent
  std::vector<Ref<GameObject>> Veldas;
  int currentItemIndex = 0;
  Vec3 veldaBydeafultPos;

  void Start() override;
  void ResetVeldaPos();
};

}  // namespace wh
