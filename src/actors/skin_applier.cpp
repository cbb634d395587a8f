/*
 * Reads the chosen look from the preferences each time the object is enabled and paints the listed
 * models with its material. ApplyLook does the work without touching any member, so it can also be
 * called without a SkinApplier. It walks down from each object through all its children.
 */
#include "actors/skin_applier.h"

#include <functional>

#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(SkinApplier) {
  t.Field("veldaObjects", &SkinApplier::veldaObjects)
      .Field("veldaMat", &SkinApplier::veldaMat)
      .Field("currentItemIndex", &SkinApplier::currentItemIndex);
}

void SkinApplier::OnEnable() {
  currentItemIndex = PreferencesStore::Get().GetInt("CurrentIndex", 0);
  // currentItemIndex keeps the stored number even when ApplyLook falls back to look 0; only shown
  // tells which look was applied.
  int shown = ApplyLook(veldaObjects, veldaMat, currentItemIndex, gameObject()->Path());
  if (shown >= 0) Log::Infof("skin: '{}' wears look {}", gameObject()->Path(), shown);
}

int SkinApplier::ApplyLook(const std::vector<Ref<GameObject>>& objects,
                           const std::vector<Material>& materials, int index,
                           std::string_view who) {
  if (materials.empty()) {
    Log::Warningf("{}: no look materials; the models keep their own", who);
    return -1;
  }
  if (index < 0 || index >= static_cast<int>(materials.size())) {
    Log::Warningf("{}: look {} has no material ({} looks); showing the first look", who, index,
                  materials.size());
    index = 0;
  }
  const Material& m = materials[index];
  // A std::function gives the lambda a name it can call itself by, which the descent into the
  // children needs.
  std::function<void(GameObject&)> paint = [&](GameObject& o) {
    for (MeshRenderer* r : o.GetComponents<MeshRenderer>()) {
      r->material = m;
      // A character model's slot 0 is the dress; its other slots (skin, hair, eyes) stay.
      if (dynamic_cast<SkinnedMeshRenderer*>(r)) {
        // An empty slot list gets one entry first, so that slot 0 exists.
        if (r->materials.empty()) r->materials.resize(1);
        r->materials[0] = m;
      }
    }
    for (auto& ch : o.children()) paint(*ch);
  };
  int missing = 0;
  for (const Ref<GameObject>& o : objects) {
    if (o)
      paint(*o);
    else
      ++missing;
  }
  if (missing) Log::Warningf("{}: {} look model(s) missing; the others are dressed", who, missing);
  return index;
}

}  // namespace wh
