// The character selection of the main menu scene, and the chosen look on the enemy in the game.
#include "actors/skin_applier.h"
#include "menu/menu_fixture.h"
#include "menu/selection_container.h"
#include "platform/render/mesh_renderer.h"
#include "world/rotate_object.h"

namespace wh::test {
namespace {

// Tests on the real MainMenu scene. Each one writes the prefs it needs first, then calls
// OpenSelection, which taps through to the screen and sets sel; the other helpers then compare the
// UI and the models on the stage with what sel holds. A pref written after opening would come too
// late to count as the stored state.
class SelectionTest : public MenuTest {
 protected:
  // Returns void because ASSERT needs it. A failed ASSERT leaves this helper only, so the calling
  // test still runs on.
  void OpenSelection() {
    Open();
    Tap("UI/MainMenu/Panel/NewGame");
    ASSERT_TRUE(Shown("UI/Selection"));
    sel = Selection();
    ASSERT_EQ(sel->Item.size(), 3u);
  }
  const std::string kBottom = "UI/Selection/Bottom/";
  // A model's path: the one on show stands at the display place, the others with the models.
  std::string Model(int k) {
    // Looked up again on every call, since a model changes parent when it goes on show or is put
    // back; a path kept from before may no longer exist.
    std::string name = "Velda" + std::to_string(k);
    return engine->Find("Stage/Spot/" + name) ? "Stage/Spot/" + name : "Stage/Models/" + name;
  }
  Color Dress(int model = 0) {
    return Obj(Model(model) + "/Body/Skirt")->GetComponent<MeshRenderer>()->material.color;
  }
  // The badge and button state of the look on show.
  void ExpectShown(int index, bool locked) {
    // One flag decides the whole bottom bar: Buy, Price and the look's Lock badge go together, and
    // Select takes their place once the look is unlocked.
    EXPECT_EQ(sel->currentItemIndex, index);
    EXPECT_EQ(Shown(kBottom + "Buy"), locked);
    EXPECT_EQ(Shown(kBottom + "Select"), !locked);
    EXPECT_EQ(Shown(kBottom + "Price"), locked);
    // The amount is compared even for an unlocked look, whose Price is hidden.
    EXPECT_EQ(Obj(kBottom + "Price/Amount")->GetComponent<Text>()->text,
              std::to_string(sel->Item[index].price));
    EXPECT_EQ(Shown(kBottom + "Look" + std::to_string(index) + "/Lock"), locked);
    // All three models must wear the look, not just the one on display.
    for (int m = 0; m < 3; ++m) EXPECT_EQ(Dress(m), sel->veldaMat[index].color) << m;
  }
  // Null until OpenSelection has run.
  ItemsSelection* sel = nullptr;
};

TEST_F(SelectionTest, FirstLaunchHasTheFirstLookUnlockedAndSelected) {
  OpenSelection();
  // The stored string answers "is it locked", so "false" means unlocked. The empty default shows
  // that opening the screen wrote the key itself.
  EXPECT_EQ(engine->prefs().GetString("Character0", ""), "false");
  EXPECT_FALSE(sel->Item[0].isLocked);
  EXPECT_TRUE(sel->Item[1].isLocked);
  EXPECT_TRUE(sel->Item[2].isLocked);
  ExpectShown(0, false);
  EXPECT_TRUE(Shown(kBottom + "Look0/Selected"));
  EXPECT_TRUE(Shown(kBottom + "Look1/Lock"));
  EXPECT_TRUE(Shown(kBottom + "Look2/Lock"));
}

TEST_F(SelectionTest, LeftAndRightStopAtTheEndsAndDoNotChangeTheChoice) {
  OpenSelection();
  // Already at look 0, so Left must neither wrap to look 2 nor go below zero.
  Tap("UI/Selection/Left");
  ExpectShown(0, false);
  Tap("UI/Selection/Right");
  ExpectShown(1, true);
  // From look 1 the first tap reaches look 2, the last one, and the second must stay there.
  Tap("UI/Selection/Right");
  Tap("UI/Selection/Right");
  ExpectShown(2, true);
  // Browsing only previews; the choice is stored by Select or by a purchase.
  EXPECT_FALSE(engine->prefs().HasKey("CurrentIndex"));
  // Look 2 wears the veil, look 1 the bonnet; look 0 neither.
  EXPECT_TRUE(Shown(Model(0) + "/Body/Head/Veil"));
  EXPECT_FALSE(Shown(Model(0) + "/Body/Head/Bonnet"));
  // Back from look 2 to look 1. Model 0 is still the one dressed, so the veil has to come off as
  // the bonnet goes on.
  Tap("UI/Selection/Left");
  EXPECT_FALSE(Shown(Model(0) + "/Body/Head/Veil"));
  EXPECT_TRUE(Shown(Model(0) + "/Body/Head/Bonnet"));
  // Called directly to jump to a look, with no tap on its button.
  sel->VeldaBtn(0);
  EXPECT_FALSE(Shown(Model(0) + "/Body/Head/Bonnet"));
  sel->VeldaBtn(7);  // a button of no look changes nothing
  ExpectShown(0, false);
}

struct BuyCase {
  int coins;
  int look;
  bool bought;
};

class BuyTest : public SelectionTest, public ::testing::WithParamInterface<BuyCase> {};

// A purchase does four things together: takes the price, unlocks the look, stores the unlock and
// stores the look as the choice. A refused one must do none of them.
TEST_P(BuyTest, BuyingNeedsThePriceAndThenSelects) {
  const BuyCase& c = GetParam();
  OpenSelection();
  // A fixed price keeps the cases independent of the scene's own. It is set before VeldaBtn so
  // that the label drawn for the look already reads 500, which ExpectShown compares later.
  sel->Item[c.look].price = 500;
  engine->prefs().SetInt("CoinsAmount", c.coins);
  sel->VeldaBtn(c.look);
  // Counted after VeldaBtn, so the difference below belongs to the Buy tap alone. It is one click
  // whether the purchase goes through or not.
  int clicks = Clicks();
  Tap(kBottom + "Buy");
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_EQ(engine->prefs().GetInt("CoinsAmount", -1), c.bought ? c.coins - 500 : c.coins);
  EXPECT_EQ(sel->Item[c.look].isLocked, !c.bought);
  // The default "true" lets a refused purchase pass without any key having been written.
  EXPECT_EQ(engine->prefs().GetString(sel->Item[c.look].prefName, "true"),
            c.bought ? "false" : "true");
  // Nothing was selected before, so after a refusal the default -1 must come back.
  EXPECT_EQ(engine->prefs().GetInt("CurrentIndex", -1), c.bought ? c.look : -1);
  ExpectShown(c.look, !c.bought);
  if (c.bought) {
    EXPECT_EQ(CoinsShown(), "Coins : " + std::to_string(c.coins - 500));
  }
}

// Exactly the price is enough: 500 coins leave 0. One coin short, 499, buys nothing. 10000 coins
// leave 9500.
INSTANTIATE_TEST_SUITE_P(Coins, BuyTest,
                         ::testing::Values(BuyCase{500, 1, true}, BuyCase{499, 1, false},
                                           BuyCase{10000, 2, true}, BuyCase{0, 2, false}));

TEST_F(SelectionTest, SelectStoresAnUnlockedLookAndAnEarlierUnlockShowsNoBadge) {
  engine->prefs().SetString("Character2", "false");
  OpenSelection();
  EXPECT_FALSE(sel->Item[2].isLocked);
  EXPECT_FALSE(Shown(kBottom + "Look2/Lock"));
  // Shows look 2 without storing it; only the Select tap below writes CurrentIndex and moves the
  // Selected badge from look 0.
  sel->VeldaBtn(2);
  ExpectShown(2, false);
  Tap(kBottom + "Select");
  EXPECT_EQ(engine->prefs().GetInt("CurrentIndex", -1), 2);
  EXPECT_TRUE(Shown(kBottom + "Look2/Selected"));
  EXPECT_FALSE(Shown(kBottom + "Look0/Selected"));
}

TEST_F(SelectionTest, TheStoredChoiceIsShownOnTheStage) {
  // The choice and its unlock are separate keys; without Character1 the stored look would not
  // count as unlocked.
  engine->prefs().SetInt("CurrentIndex", 1);
  engine->prefs().SetString("Character1", "false");
  OpenSelection();
  ExpectShown(1, false);
  GameObject* spot = Obj("Stage/Spot");
  EXPECT_EQ(Obj("Stage/Spot/Velda1")->parent(), spot);
  // The model on display has its RotateObject switched off.
  EXPECT_FALSE(Obj("Stage/Spot/Velda1")->GetComponent<RotateObject>()->enabled());
  // Models not on show are parked 50 units below, out of the way. ResetVeldaPos must send the
  // displayed one back there and under Stage/Models again.
  EXPECT_NEAR(Obj("Stage/Models/Velda0")->transform.position().y, -50, 1e-4);
  Obj("Stage")->GetComponent<SelectionContainer>()->ResetVeldaPos();
  EXPECT_EQ(Obj("Stage/Models/Velda1")->parent(), Obj("Stage/Models"));
  EXPECT_NEAR(Obj("Stage/Models/Velda1")->transform.position().y, -50, 1e-4);
}

// A list shortened since the choice was stored: the first look, one line each, nothing stored.
TEST_F(SelectionTest, AStoredLookBeyondTheListShowsTheFirst) {
  engine->prefs().SetInt("CurrentIndex", 9);
  OpenSelection();
  ExpectShown(0, false);
  // Falling back to look 0 must not overwrite the stored 9.
  EXPECT_EQ(engine->prefs().GetInt("CurrentIndex", -1), 9);
  EXPECT_TRUE(log->Contains("stored look 9 is not one of the 3"));
  EXPECT_TRUE(log->Contains("no model for look 9"));
  EXPECT_EQ(Errors(), 0) << ErrorText();
}

class SkinTest : public EngineTest {
 protected:
  // An enemy of two dress parts (one with a child) and the face, which keeps its own colour.
  SkinApplier* Make(int stored, int materials, bool missingPart = false) {
    // Stored before the enemy is activated, because the look is applied as it appears.
    engine->prefs().SetInt("CurrentIndex", stored);
    // This is the fixture's Make, which the using-declaration further down keeps visible beside
    // the overload being defined here.
    enemy = Make("Enemy");
    GameObject* a = Make("Skirt", enemy);
    Make("Hem", a)->AddComponent<MeshRenderer>();
    a->AddComponent<MeshRenderer>();
    GameObject* b = Make("Torso", enemy);
    b->AddComponent<MeshRenderer>();
    Make("Face", enemy)->AddComponent<MeshRenderer>()->material.color = {1, 0.8f, 0.7f, 1};
    // Kept inactive while the fields are filled, so the applier first wakes with its parts and
    // materials in place.
    enemy->SetActive(false);
    auto* s = enemy->AddComponent<SkinApplier>();
    s->veldaObjects = {a, b};
    if (missingPart) s->veldaObjects.emplace_back();
    // Red alone tells the looks apart: look 0 has 0.1, look 1 has 0.2, look 2 has 0.3.
    for (int k = 0; k < materials; ++k) s->veldaMat.push_back(Material{{0.1f * (k + 1), 0, 0, 1}});
    enemy->SetActive(true);
    return s;
  }
  using EngineTest::Make;
  float Red(const char* path) {
    return enemy->Find(path)->GetComponent<MeshRenderer>()->material.color.x;
  }
  GameObject* enemy = nullptr;
};

TEST_F(SkinTest, TheChosenLookDressesEveryPartWhenTheEnemyAppears) {
  Make(2, 3);
  EXPECT_FLOAT_EQ(Red("Skirt"), 0.3f);
  // Hem is not in veldaObjects; it is reached as a child of Skirt.
  EXPECT_FLOAT_EQ(Red("Skirt/Hem"), 0.3f);
  EXPECT_FLOAT_EQ(Red("Torso"), 0.3f);
  EXPECT_FLOAT_EQ(Red("Face"), 1);
  EXPECT_EQ(log->CountLevel(LogLevel::Warning), 0);
}

struct BadLookCase {
  int stored, materials;
  bool missingPart;
  float skirt;  // red of the skirt afterwards (0 when untouched)
  const char* said;
};

class BadLookTest : public SkinTest, public ::testing::WithParamInterface<BadLookCase> {};

TEST_P(BadLookTest, TheGameGoesOnWithTheFirstLookAndOneLine) {
  const BadLookCase& c = GetParam();
  SkinApplier* s = Make(c.stored, c.materials, c.missingPart);
  // The component keeps the stored index as it was, even when another look is worn.
  EXPECT_EQ(s->currentItemIndex, c.stored);
  // A skirt of 0 in the case means "untouched", and an untouched material has red 1.
  EXPECT_FLOAT_EQ(Red("Skirt"), c.skirt == 0 ? 1.f : c.skirt);
  EXPECT_EQ(log->CountLevel(LogLevel::Warning), 1);
  EXPECT_TRUE(log->Contains(c.said)) << c.said;
  EXPECT_EQ(Errors(), 0);
}

// Indices 5 and -3 fall back to look 0, red 0.1. With no materials nothing is dressed. With one
// part missing, the parts that exist still get look 1, red 0.2.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadLookTest,
    ::testing::Values(BadLookCase{5, 3, false, 0.1f, "look 5 has no material (3 looks)"},
                      BadLookCase{-3, 3, false, 0.1f, "look -3 has no material"},
                      BadLookCase{1, 0, false, 0, "no look materials"},
                      BadLookCase{1, 2, true, 0.2f, "1 look model(s) missing"}));

TEST_F(SkinTest, TheHouseDressesHerInTheStoredLook) {
  // Both prefs must be there before the scene loads, as the enemy is dressed on appearing.
  engine->prefs().SetInt("CurrentIndex", 2);
  engine->prefs().SetString("TutorialPlayed", "true");
  LoadError err;
  ASSERT_TRUE(engine->scenes().LoadNow("EnemyHouse", &err)) << err.ToString();
  auto* s = engine->Find("Enemy")->GetComponent<SkinApplier>();
  ASSERT_TRUE(s);
  ASSERT_EQ(s->veldaMat.size(), 3u);
  Frames(2);
  // Her model's dress slot wears the look.
  auto* body = engine->Find("Enemy")->GetComponent<SkinnedMeshRenderer>();
  ASSERT_TRUE(body);
  ASSERT_FALSE(body->materials.empty());
  EXPECT_EQ(body->materials[0].color, s->veldaMat[2].color);
}

}  // namespace
}  // namespace wh::test
