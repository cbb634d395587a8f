#pragma once
// The display name of an interactive object, and the two printers of the game screen: the aimed
// object's name and a door's status.
#include <string>

#include "platform/core/component.h"

namespace wh {

class InteractiveObjectName : public Component {
 public:
  std::string objectName;

  void Start() override;
  void PrintObjectName();
  void PrintDoorStatus(std::string status);
};

}  // namespace wh
