/*
 * Writes an object's name or a door's status into its label on the game screen and shows it. Both
 * go through Print, where a member pointer picks the printer; Interact hides them again when
 * nothing is aimed at.
 */
#include "world/interactive_object_name.h"

#include "gameplay/game_controll.h"
#include "gameplay/game_controller.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(InteractiveObjectName) {
  t.Field("objectName", &InteractiveObjectName::objectName)
      .Op("PrintObjectName", &InteractiveObjectName::PrintObjectName)
      .Op("PrintDoorStatus", &InteractiveObjectName::PrintDoorStatus);
}

namespace {
void Print(Ref<GameObject> GameControll::*printer, const std::string& text) {
  GameObject& shown = *(GameController::Instance->ref_GameControll.require()->*printer);
  // The argument asks for inactive children too, since the printer may still be hidden while its
  // text is set.
  Text* label = shown.GetComponentInChildren<Text>(true);
  if (!label)
    throw MissingReferenceError("MissingReference: the printer '" + shown.Path() + "' has no Text");
  label->text = text;
  shown.SetActive(true);
}
}  // namespace

void InteractiveObjectName::Start() {
  GameController::Instance->ref_InteractiveObjectName = this;
}

void InteractiveObjectName::PrintObjectName() {
  Print(&GameControll::objectNamePrinter, objectName);
}

void InteractiveObjectName::PrintDoorStatus(std::string status) {
  Print(&GameControll::DoorStatusPrinter, status);
}

}  // namespace wh
