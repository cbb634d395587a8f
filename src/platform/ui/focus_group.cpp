/*
 * Reports the group to the UI system when it is enabled or disabled, and raises onCancel on
 * Cancel; without a UI system the reports are skipped.
 */
#include "platform/ui/focus_group.h"

#include "platform/core/registry.h"
#include "platform/ui/ui_system.h"

namespace wh {

WH_COMPONENT(FocusGroup) {
  t.Field("firstSelected", &FocusGroup::firstSelected)
      .Field("onCancel", &FocusGroup::onCancel)
      .Op("Cancel", &FocusGroup::Cancel);
}

void FocusGroup::OnEnable() {
  if (UISystem* ui = engine().findService<UISystem>()) ui->FocusGroupShown(this);
}

void FocusGroup::OnDisable() {
  if (UISystem* ui = engine().findService<UISystem>()) ui->FocusGroupHidden(this);
}

void FocusGroup::Cancel() {
  onCancel.Invoke();
}

}  // namespace wh
