/*
 * Puts the model picked by the stored "CurrentIndex" under the display parent and moves the others
 * to the default place. ResetVeldaPos undoes the placement, using the index Start settled on.
 */
#include "menu/selection_container.h"

#include "platform/animation/animator.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "world/rotate_object.h"

namespace wh {

WH_COMPONENT(SelectionContainer) {
  t.Field("selectionContainer", &SelectionContainer::selectionContainer)
      .Field("mainContainer", &SelectionContainer::mainContainer)
      .Field("Veldas", &SelectionContainer::Veldas)
      .Field("currentItemIndex", &SelectionContainer::currentItemIndex)
      .Field("veldaBydeafultPos", &SelectionContainer::veldaBydeafultPos)
      .Op("ResetVeldaPos", &SelectionContainer::ResetVeldaPos);
}

void SelectionContainer::Start() {
  currentItemIndex = PreferencesStore::Get().GetInt("CurrentIndex", 0);
  // Catches a stored index outside the list or an empty slot. The fallback to 0 is not written
  // back to the store.
  if (currentItemIndex < 0 || currentItemIndex >= static_cast<int>(Veldas.size()) ||
      !Veldas[currentItemIndex]) {
    Log::Warningf("selection: no model for look {} ({} models); showing the first",
                  currentItemIndex, Veldas.size());
    currentItemIndex = 0;
    if (Veldas.empty() || !Veldas[0]) return;
  }
  GameObject* shown = Veldas[currentItemIndex].get();
  // Kept where it stands relative to its parent, so that it takes the display place.
  shown->SetParent(selectionContainer.get(), /*worldPositionStays=*/false);
  // A disabled Animator leaves the animation step, so it no longer poses the model.
  if (auto* a = shown->GetComponent<Animator>()) a->SetEnabled(false);
  if (auto* r = shown->GetComponent<RotateObject>()) r->SetEnabled(false);
  for (size_t k = 0; k < Veldas.size(); ++k)
    if (static_cast<int>(k) != currentItemIndex && Veldas[k])
      Veldas[k]->transform.SetPosition(veldaBydeafultPos);
}

// Parent first, then position, so the default place is what stands at the end. The components
// Start disabled stay off.
void SelectionContainer::ResetVeldaPos() {
  if (currentItemIndex < 0 || currentItemIndex >= static_cast<int>(Veldas.size()) ||
      !Veldas[currentItemIndex])
    return;
  GameObject* shown = Veldas[currentItemIndex].get();
  shown->SetParent(mainContainer.get(), false);
  shown->transform.SetPosition(veldaBydeafultPos);
}

}  // namespace wh
