/*
 * Drives the look browser from currentItemIndex: each move or purchase ends in EnableCurrentItem,
 * which redraws the buttons, badges, price, skin and accessories. The locks live in the
 * preferences under one key per look, and Start copies them into isLocked, so it has to run before
 * the panel is used. Browsing stores nothing; Select and Buy write the choice to "CurrentIndex".
 */
#include "menu/items_selection.h"

#include <algorithm>

#include "actors/skin_applier.h"
#include "gameplay/game_controller.h"
#include "menu/main_menu.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"

namespace wh {

void Items::Reflect(StructFields<Items>& f) {
  f.Field("isLocked", &Items::isLocked)
      .Field("price", &Items::price)
      .Field("prefName", &Items::prefName)
      .Field("lockImage", &Items::lockImage)
      .Field("selectedImage", &Items::selectedImage);
}

WH_COMPONENT(ItemsSelection) {
  t.Field("Item", &ItemsSelection::Item)
      .Field("currentItemIndex", &ItemsSelection::currentItemIndex)
      .Field("selectBtn", &ItemsSelection::selectBtn)
      .Field("buyBtn", &ItemsSelection::buyBtn)
      .Field("price", &ItemsSelection::price)
      .Field("priceText", &ItemsSelection::priceText)
      .Field("watchVideoPanel", &ItemsSelection::watchVideoPanel)
      .Field("loadingPanel", &ItemsSelection::loadingPanel)
      .Field("veldaObj", &ItemsSelection::veldaObj)
      .Field("veldaMat", &ItemsSelection::veldaMat)
      .Field("Accessories2", &ItemsSelection::Accessories2)
      .Field("Accessories3", &ItemsSelection::Accessories3)
      .Op("OnButtonClicked", &ItemsSelection::OnButtonClicked)
      .Op("VeldaBtn", &ItemsSelection::VeldaBtn)
      .Op("EnableCurrentItem", &ItemsSelection::EnableCurrentItem);
}

void ItemsSelection::Start() {
  if (Item.empty()) {
    Log::Warning("character selection: no characters to show");
    return;
  }
  PreferencesStore& p = PreferencesStore::Get();
  // Must come before the loop, which would read a missing key of the first look as locked.
  p.SetString(Item[0].prefName, "false");  // the first look is always unlocked
  for (Items& it : Item) {
    // Anything other than "false" counts as locked, so a look whose key was never written starts
    // locked through the default.
    it.isLocked = p.GetString(it.prefName, "true") != "false";
    it.lockImage->SetActive(it.isLocked);
  }
  currentItemIndex = p.GetInt("CurrentIndex", 0);
  if (currentItemIndex < 0 || currentItemIndex >= static_cast<int>(Item.size())) {
    // A list shortened since the choice was stored: the first look, the stored choice left as is.
    Log::Warningf("character selection: stored look {} is not one of the {}; showing the first",
                  currentItemIndex, Item.size());
    currentItemIndex = 0;
  }
  EnableCurrentItem(currentItemIndex);
}

// Redraws the panel for the given index without moving currentItemIndex; the callers here set that
// first. An index outside the list leaves the panel as it is.
void ItemsSelection::EnableCurrentItem(int index) {
  if (index < 0 || index >= static_cast<int>(Item.size())) return;
  Items& it = Item[index];
  priceText->text = std::to_string(it.price);
  if (it.isLocked) {
    buyBtn->SetActive(true);
    it.lockImage->SetActive(true);
    // Only this look's badge is cleared, so the last unlocked look shown keeps its badge while the
    // player passes over locked ones.
    it.selectedImage->SetActive(false);
    selectBtn->SetActive(false);
    price->SetActive(true);
  } else {
    // Cleared on every look first, so that just the one on display carries the badge.
    for (Items& other : Item) other.selectedImage->SetActive(false);
    it.lockImage->SetActive(false);
    it.selectedImage->SetActive(true);
    selectBtn->SetActive(true);
    buyBtn->SetActive(false);
    price->SetActive(false);
  }
  // Runs for locked looks too, which lets the player see a look on the enemy before buying it.
  SkinApplier::ApplyLook(veldaObj, veldaMat, index, gameObject()->Path());
  // Both sets go off before the look's own set goes on. In this order an object listed in both
  // sets still ends up visible for look 1 and for look 2.
  for (auto& a : Accessories2) a->SetActive(false);
  for (auto& a : Accessories3) a->SetActive(false);
  if (index == 2)
    for (auto& a : Accessories3) a->SetActive(true);
  else if (index == 1)
    for (auto& a : Accessories2) a->SetActive(true);
}

void ItemsSelection::OnButtonClicked(std::string btnName) {
  GameController::ClickSound();
  if (Item.empty()) return;
  // Left and Right stop at the ends and do not wrap: with three looks, Right at index 2 stays at 2
  // and Left at 0 stays at 0.
  int last = static_cast<int>(Item.size()) - 1;
  if (btnName == "Left") {
    currentItemIndex = std::max(0, currentItemIndex - 1);
    EnableCurrentItem(currentItemIndex);
  } else if (btnName == "Right") {
    currentItemIndex = std::min(currentItemIndex + 1, last);
    EnableCurrentItem(currentItemIndex);
  } else if (btnName == "Select") {
    PreferencesStore::Get().SetInt("CurrentIndex", currentItemIndex);
    Log::Infof("character selection: look {} chosen", currentItemIndex);
  } else if (btnName == "Buy") {
    PreferencesStore& p = PreferencesStore::Get();
    Items& it = Item[currentItemIndex];
    int coins = p.GetInt("CoinsAmount", 0);
    // A balance equal to the price is enough. With less, the method returns before the lock, the
    // balance or the stored choice is touched.
    if (coins < it.price) return;
    it.isLocked = false;
    // The price is widened before its sign is flipped, so the negation cannot overflow an int; a
    // price of 500 goes in as -500.
    coins = MainMenu::AddCoins(coins, -static_cast<long long>(it.price));
    p.SetInt("CoinsAmount", coins);
    GameController::Instance->ref_MainMenu->coinsText->text = MainMenu::CoinsLabel(coins);
    p.SetInt("CurrentIndex", currentItemIndex);
    p.SetString(it.prefName, "false");
    Log::Infof("character selection: look {} bought for {} coins, {} left", currentItemIndex,
               it.price, coins);
    // isLocked is already false here, so the redraw takes the unlocked branch and swaps the buy
    // button for the select button.
    EnableCurrentItem(currentItemIndex);
  }
}

void ItemsSelection::VeldaBtn(int index) {
  // Checked before currentItemIndex is assigned, because Buy uses that index on the list without
  // another test.
  if (index < 0 || index >= static_cast<int>(Item.size())) return;  // a button of no look
  currentItemIndex = index;
  EnableCurrentItem(index);
}

}  // namespace wh
