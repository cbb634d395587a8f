// The hand, the items and the inventory panel: holding, putting away, dropping, choosing in the
// panel, using up, and the collectables' keys across a continued game.
#include <gtest/gtest.h>

#include "world/world_level.h"

namespace wh::test {
namespace {

class InventoryTest : public WorldTest {
 protected:
  // Aims at the item and presses "Interact".
  void PickUp(Item* item) {
    level->Aim(item->gameObject());
    Frames(1);
    PressFrame();
  }
  Inventory& hand() { return *level->inventory; }
  Button* Slot(int id) { return level->panel->InventoryObject[id]->GetComponent<Button>(); }
  GameObject* Picture(int id) {
    return level->panel->InventoryObject[id]->transform.GetChild(0)->gameObject();
  }
  std::string SlotLabel(int id) {
    return level->panel->InventoryObject[id]
        ->transform.GetChild(1)
        ->gameObject()
        ->GetComponent<Text>()
        ->text;
  }
};

TEST_F(InventoryTest, ACollectableIsPutAwayWhenAPlainItemIsTaken) {
  Item* key = level->MakeItem("Key", 2, true, -25);
  Item* cup = level->MakeItem("Cup", 20, false, 25);
  PickUp(key);
  EXPECT_EQ(hand().CurrentItemID, 2);
  EXPECT_FALSE(level->dropButton->enabled());  // collectables are not dropped
  EXPECT_EQ(key->gameObject()->parent(), level->hands[0]);
  EXPECT_EQ(key->gameObject()->layer, 7);
  EXPECT_TRUE(key->GetComponent<OutlineHighlight>()->enabled());
  EXPECT_EQ(prefs().GetString("Collectable2"), "true");
  EXPECT_TRUE(Slot(2)->interactable);
  EXPECT_TRUE(Picture(2)->activeSelf());
  EXPECT_TRUE(level->database->Items[2].isWeaponAdd);

  PickUp(cup);
  EXPECT_EQ(hand().CurrentItem.get(), cup->gameObject());
  EXPECT_EQ(cup->gameObject()->parent(), level->hands[1]);  // the plain item's anchor
  EXPECT_TRUE(level->dropButton->enabled());
  EXPECT_FALSE(key->gameObject()->activeSelf());  // hidden, still in the hand
  EXPECT_EQ(key->gameObject()->parent(), level->hands[0]);
  EXPECT_FALSE(key->GetComponent<OutlineHighlight>()->enabled());
}

TEST_F(InventoryTest, APlainItemFallsWhereTheHandWasWhenAnotherIsTaken) {
  Item* cup = level->MakeItem("Cup", 20, false, -25);
  Item* key = level->MakeItem("Key", 3, true, 25);
  PickUp(cup);
  Vec3 at = cup->transform().position();
  PickUp(key);
  EXPECT_EQ(cup->gameObject()->parent(), nullptr);
  EXPECT_NEAR((cup->transform().position() - at).magnitude(), 0, 1e-4);
  EXPECT_FALSE(cup->GetComponent<Rigidbody>()->isKinematic);
  EXPECT_EQ(cup->gameObject()->layer, 0);
  EXPECT_FALSE(level->dropButton->enabled());
  EXPECT_EQ(hand().CurrentItemID, 3);
}

TEST_F(InventoryTest, DropAndRemoveWithAnEmptyHandDoNothing) {
  Frames(1);
  hand().DropItem();
  hand().RemoveItem();
  EXPECT_EQ(hand().CurrentItemID, -1);
  EXPECT_EQ(Errors(), 0);
  EXPECT_EQ(hand().GetDatabaseID(99), -1);
  EXPECT_EQ(hand().GetDatabaseID(20), 10);
}

TEST_F(InventoryTest, ThePanelGivesBackCollectedItems) {
  Item* key = level->MakeItem("Key", 2, true, -25);
  Item* coin = level->MakeItem("Coin", 4, true, 25);
  PickUp(key);
  PickUp(coin);  // the key is put away
  ASSERT_FALSE(key->gameObject()->activeSelf());

  level->panel->OpenInventoryPanel();
  EXPECT_FLOAT_EQ(engine->timeScale, 0);
  EXPECT_TRUE(level->panel->gameObject()->activeSelf());
  // The hidden key: shown again and held; the coin is put away.
  level->panel->OnInventoryButtonClicked(Slot(2));
  EXPECT_FALSE(level->panel->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(engine->timeScale, 0);  // a choice alone does not resume
  EXPECT_TRUE(key->gameObject()->activeSelf());
  EXPECT_EQ(hand().CurrentItem.get(), key->gameObject());
  EXPECT_FALSE(coin->gameObject()->activeSelf());
  // The key already held: dropped and at once taken again.
  level->panel->OpenInventoryPanel();
  level->panel->OnInventoryButtonClicked(Slot(2));
  EXPECT_EQ(hand().CurrentItem.get(), key->gameObject());
  EXPECT_EQ(key->gameObject()->parent(), level->hands[0]);
  EXPECT_TRUE(key->GetComponent<Rigidbody>()->isKinematic);
  // A button whose item was never collected only closes the panel.
  level->panel->OpenInventoryPanel();
  level->panel->OnInventoryButtonClicked(Slot(5));
  EXPECT_FALSE(level->panel->gameObject()->activeSelf());
  EXPECT_EQ(hand().CurrentItem.get(), key->gameObject());
  // Closing by the area around resumes.
  level->panel->OpenInventoryPanel();
  level->panel->ClickableArea();
  EXPECT_FLOAT_EQ(engine->timeScale, 1);
  EXPECT_FALSE(level->panel->gameObject()->activeSelf());
}

TEST_F(InventoryTest, AKeyGoesUnUsedThenTrueThenUsed) {
  prefs().SetString("Collectable6", "Used");  // from an earlier playthrough
  Item* key = level->MakeItem("Key", 6, true);
  Frames(1);
  EXPECT_EQ(prefs().GetString("Collectable6"), "UnUsed");  // a new game starts it afresh
  PickUp(key);
  EXPECT_EQ(prefs().GetString("Collectable6"), "true");
  hand().RemoveItem();
  Frames(1);
  EXPECT_EQ(prefs().GetString("Collectable6"), "Used");
  EXPECT_FALSE(Slot(6)->interactable);
  EXPECT_FALSE(Picture(6)->activeSelf());
  EXPECT_EQ(SlotLabel(6), "Used");
  EXPECT_EQ(engine->Find("Key"), nullptr);
  EXPECT_EQ(hand().CurrentItemID, -1);
  EXPECT_EQ(hand().CurrentItem.get(), nullptr);
}

TEST_F(InventoryTest, UsedUpBeforeThePanelStartedTheKeyStaysTrue) {
  level->panel->gameObject()->SetActive(false);  // not started, so not registered
  Item* key = level->MakeItem("Key", 6, true);
  PickUp(key);
  hand().RemoveItem();
  Frames(1);
  EXPECT_EQ(prefs().GetString("Collectable6"), "true");
}

TEST_F(InventoryTest, AContinuedGameRebuildsThePanelAndRemovesUsedItems) {
  prefs().SetInt("LoadGame", 1);
  prefs().SetString("Collectable1", "true");
  prefs().SetString("Collectable5", "Used");
  prefs().SetString("Collectable7", "UnUsed");
  Item* used = level->MakeItem("Used", 5, true, -25);
  Item* kept = level->MakeItem("Kept", 1, true, 25);
  Frames(2);
  EXPECT_TRUE(Slot(1)->interactable);
  EXPECT_TRUE(Picture(1)->activeSelf());
  EXPECT_FALSE(Slot(7)->interactable);
  EXPECT_EQ(engine->Find("Used"), nullptr);
  EXPECT_EQ(SlotLabel(5), "Used");
  EXPECT_EQ(prefs().GetString("Collectable1"), "true");  // not reset on a continued game
  (void)used;
  (void)kept;
}

}  // namespace
}  // namespace wh::test
