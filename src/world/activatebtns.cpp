/*
 * Switches a scene-bound object on through an operation; nothing here switches it off again.
 */
#include "world/activatebtns.h"

#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(Activatebtns) {
  t.Field("Btns", &Activatebtns::Btns).Op("EnableBtnz", &Activatebtns::EnableBtnz);
}

void Activatebtns::EnableBtnz() {
  Btns->SetActive(true);
}

}  // namespace wh
