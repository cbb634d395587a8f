#pragma once
// The character selection panel: browse the enemy's looks with Left and Right or their buttons,
// buy a locked one with coins (buying also selects it) or select an unlocked one. The chosen
// index is stored as "CurrentIndex" and applied to the enemy in the game.
#include <string>
#include <vector>

#include "menu/items.h"
#include "platform/core/component.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/text.h"

namespace wh {

class ItemsSelection : public Component {
 public:
  std::vector<Items> Item;
  int currentItemIndex = 0;
  Ref<GameObject> selectBtn, buyBtn;
  Ref<GameObject> price;
  Ref<Text> priceText;
  Ref<GameObject> watchVideoPanel, loadingPanel;  // kept for the scene data
  std::vector<Ref<GameObject>> veldaObj;
  std::vector<Material> veldaMat;
  std::vector<Ref<GameObject>> Accessories2;  // shown only with look 1
  std::vector<Ref<GameObject>> Accessories3;  // shown only with look 2

  void Start() override;
  void OnButtonClicked(std::string btnName);
  void VeldaBtn(int index);
  void EnableCurrentItem(int index);
};

}  // namespace wh
