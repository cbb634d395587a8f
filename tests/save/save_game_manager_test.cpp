// The save manager in small scenes built in code: what each kind writes, the registration list,
// and what a continued scene makes of a file.
#include "save/save_game_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "actors/trigger_events.h"
#include "gameplay/game_controll.h"
#include "gameplay/game_controller.h"
#include "gameplay/sound_manager.h"
#include "platform/animation/animation.h"
#include "platform/animation/clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/preferences_store.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/text.h"
#include "save/object_save_id.h"
#include "save/save_file.h"
#include "support/engine_fixture.h"
#include "world/door.h"
#include "world/lock.h"
#include "world/puzzle_block.h"

namespace wh::test {
namespace {

// Fixture that puts a GameControll and a SaveGameManager on one object before the test body runs.
// Tests may still call Continue() or WriteFile() afterwards, because the manager does not look at
// the preference or the file until frames are stepped.
class SaveTest : public EngineTest {
 protected:
  void SetUp() override { MakeManager(); }

  void MakeManager() {
    GameObject* game = Make("Game");
    controll = game->AddComponent<GameControll>();
    // Only its days and its exit are used here.
    controll->SetEnabled(false);
    // Three is the untouched day count. A test that loads a file uses another number, so a count
    // still at 3 means that nothing was read.
    controll->lifeCount = 3;
    manager = game->AddComponent<SaveGameManager>();
    manager->path = data.path() + "/save.xml";
  }
  // Tags an object for saving. The id and kind are set after the component is added, which is
  // early enough because registration comes a second later.
  ObjectSaveID* Saved(GameObject* o, int id, ObjectType kind) {
    auto* s = o->AddComponent<ObjectSaveID>();
    s->objectID = id;
    s->objectType = kind;
    return s;
  }
  GameObject* MakeItem(int id, Vec3 at, Vec3 euler) {
    GameObject* o = Make("Item" + std::to_string(id));
    o->transform.SetPosition(at);
    o->transform.SetEulerAngles(euler);
    Saved(o, id, ObjectType::item);
    return o;
  }
  // The clip names match openNameA and openNameB, so a restored state can be checked by the clip
  // it plays. The body starts kinematic so that a test can see an opened door release it.
  Door* MakeDoor(int id) {
    GameObject* o = Make("Door" + std::to_string(id));
    auto* anim = o->AddComponent<Animation>();
    for (const char* name : {"OpenA", "OpenB"}) {
      auto clip = std::make_shared<AnimationClip>();
      clip->name = name;
      clip->length = 0.5f;
      anim->AddClip(clip);
    }
    auto* rb = o->AddComponent<Rigidbody>();
    rb->isKinematic = true;
    auto* d = o->AddComponent<Door>();
    d->animationDoor = anim;
    d->openNameA = "OpenA", d->openNameB = "OpenB";
    Saved(o, id, ObjectType::door);
    return d;
  }
  Lock* MakeLock(int id) {
    GameObject* o = Make("Lock" + std::to_string(id));
    // Kinematic at the start, so a lock restored as open can be seen to free its body.
    o->AddComponent<Rigidbody>()->isKinematic = true;
    auto* l = o->AddComponent<Lock>();
    Saved(o, id, ObjectType::locks);
    return l;
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // manager can read it.
  void WriteFile(const std::string& text) { std::ofstream(manager->path) << text; }
  // Continue: the scene starts with "LoadGame" 1.
  void Continue() { PreferencesStore::Get().SetInt("LoadGame", 1); }
  // Compares whole lines, so Has("2") is not met by a longer line that merely contains a 2.
  bool Has(const std::string& line) const {
    for (auto& l : log->lines)
      if (l.text == line) return true;
    return false;
  }
  // Matches part of a line, unlike Has, and counts warnings alone: an error with the same words
  // does not add to the number.
  int WarningsWith(const std::string& part) const {
    int n = 0;
    for (auto& l : log->lines)
      if (l.level == LogLevel::Warning && l.text.find(part) != std::string::npos) ++n;
    return n;
  }

  GameControll* controll = nullptr;
  SaveGameManager* manager = nullptr;
};

// Pins attribute names, their order and the number format, since the expected text is compared
// character by character. Elements follow the order in which the objects were made, and the day
// count comes last.
TEST_F(SaveTest, EachKindWritesItsValuesInOrder) {
  MakeItem(1, {1.5f, 0.1f, -2}, {0, 90, 0});
  Door* door = MakeDoor(2);
  door->locked = true, door->state = 2, door->locksCount = 1;
  GameObject* sw = Make("Switch");
  Saved(sw, 3, ObjectType::switchable);
  GameObject* block = Make("Block");
  block->AddComponent<PuzzleBlock>()->ID = 7;
  block->transform.SetPosition({0.25f, 1, 1e-05f});
  Saved(block, 4, ObjectType::puzzle);
  Lock* lock = MakeLock(5);
  lock->isOpen = true;
  // Negative zero must keep its sign: the expected text has x="-0", not "0".
  lock->transform().SetPosition({-0.0f, 2, 3});
  GameObject* zone = Make("Zone");
  zone->AddComponent<TriggerEvents>()->activated = true;
  Saved(zone, 6, ObjectType::triggerEvent);
  GameObject* odd = Make("Odd");
  // A kind the writer has no case for. It is still registered, which makes seven entries, but the
  // document goes from instance 6 straight to the days.
  Saved(odd, 7, static_cast<ObjectType>(9));
  // Just over the one second that registration waits; before that the list would be empty.
  Seconds(1.1f);
  // Changed after registration, yet the document shows 2: the count is read when the text is
  // built.
  controll->lifeCount = 2;
  ASSERT_EQ(manager->objectsToSave.size(), 7u);
  EXPECT_EQ(manager->DocumentText(),
            "<gen>\n"
            "  <instance id=\"1\" x=\"1.5\" y=\"0.1\" z=\"-2\" rx=\"0\" ry=\"90\" rz=\"0\" />\n"
            "  <instance id=\"2\" locked=\"true\" state=\"2\" locks=\"1\" />\n"
            "  <instance id=\"3\" />\n"
            "  <instance id=\"4\" puzzleID=\"7\" x=\"0.25\" y=\"1\" z=\"1E-05\" />\n"
            "  <instance id=\"5\" lockState=\"true\" x=\"-0\" y=\"2\" z=\"3\" rx=\"0\" ry=\"0\" "
            "rz=\"0\" />\n"
            "  <instance id=\"6\" state=\"true\" />\n"
            "  <lifes>2</lifes>\n"
            "</gen>");
}

TEST_F(SaveTest, ASceneWithoutSavedObjectsWritesOnlyTheDays) {
  Seconds(1.1f);
  EXPECT_EQ(manager->DocumentText(), "<gen>\n  <lifes>3</lifes>\n</gen>");
}

// The list order is the order of registration, not of creation. Object 11 is made second but
// activated last, so the list ends as 10, 12, 11 and the document follows it.
TEST_F(SaveTest, RegistrationIsOneSecondLateInOrderAndInactiveObjectsWaitForTheirFirstActivation) {
  MakeItem(10, {}, {});
  GameObject* later = Make("Later");
  later->SetActive(false);
  Saved(later, 11, ObjectType::switchable);
  MakeItem(12, {}, {});
  Seconds(0.9f);
  EXPECT_TRUE(manager->objectsToSave.empty());
  Seconds(0.2f);
  ASSERT_EQ(manager->objectsToSave.size(), 2u);
  // However long the scene runs, an object that was never active stays out of the list.
  Seconds(5);
  EXPECT_EQ(manager->objectsToSave.size(), 2u);
  later->SetActive(true);
  // The one-second wait for object 11 counts from its activation, so it needs its own 1.1 seconds
  // here.
  Seconds(1.1f);
  ASSERT_EQ(manager->objectsToSave.size(), 3u);
  EXPECT_EQ(manager->objectsToSave[0]->objectID, 10);
  EXPECT_EQ(manager->objectsToSave[1]->objectID, 12);
  EXPECT_EQ(manager->objectsToSave[2]->objectID, 11);
  std::string doc = manager->DocumentText();
  EXPECT_LT(doc.find("id=\"10\""), doc.find("id=\"12\""));
  EXPECT_LT(doc.find("id=\"12\""), doc.find("id=\"11\""));
  // A destroyed object leaves the list; a hidden one stays.
  engine->Destroy(later);
  manager->objectsToSave[0]->gameObject()->SetActive(false);
  // One frame lets the destruction take effect. Of the three entries 11 drops out, and 10 keeps
  // its place at the front although it is now inactive.
  Frames(1);
  ASSERT_EQ(manager->objectsToSave.size(), 2u);
  EXPECT_EQ(manager->objectsToSave[0]->objectID, 10);
}

// The file mixes ordinary elements with awkward ones: id 99 that no object has, id 1 twice, a
// stray "locked" on an item, and booleans in other cases. None of them may stop the rest from
// loading or log an error.
TEST_F(SaveTest, AContinuedSceneRestoresEveryKindOneSecondAfterItStarts) {
  Continue();
  WriteFile(
      "<gen>\n"
      "  <instance id=\"99\" />\n"
      "  <instance id=\"1\" x=\"4\" y=\"0.5\" z=\"-3\" rx=\"10\" ry=\"270\" rz=\"0\" locked=\"x\" "
      "/>\n"
      "  <instance id=\"1\" x=\"9\" y=\"9\" z=\"9\" rx=\"0\" ry=\"0\" rz=\"0\" />\n"
      "  <instance id=\"2\" locked=\"False\" state=\"2\" locks=\"0\" />\n"
      "  <instance id=\"4\" puzzleID=\"3\" x=\"1\" y=\"2\" z=\"3\" />\n"
      "  <instance id=\"5\" lockState=\"TRUE\" x=\"0\" y=\"1\" z=\"0\" rx=\"0\" ry=\"45\" rz=\"0\" "
      "/>\n"
      "  <instance id=\"6\" state=\"true\" />\n"
      "  <lifes>2</lifes>\n"
      "</gen>");
  GameObject* item = MakeItem(1, {}, {});
  // No element in the file has id 3, so loading must remove this item from the scene.
  GameObject* gone = MakeItem(3, {}, {});
  Door* door = MakeDoor(2);
  // Starts locked so that locked="False" in the file has something to change.
  door->locked = true;
  GameObject* block = Make("Block");
  auto* pb = block->AddComponent<PuzzleBlock>();
  Saved(block, 4, ObjectType::puzzle);
  Lock* lock = MakeLock(5);
  GameObject* zone = Make("Zone");
  auto* trigger = zone->AddComponent<TriggerEvents>();
  int replayed = 0;
  trigger->OnSaveEvent.AddListener([&] { ++replayed; });
  Saved(zone, 6, ObjectType::triggerEvent);
  // Ref turns false once its object is destroyed; the raw pointer could not be tested after that.
  Ref<GameObject> goneRef(gone);

  // After one frame the load has been announced but not applied: the day count is still 3 until
  // the second has passed.
  Frames(1);
  EXPECT_TRUE(Has("GameLoaded!"));
  EXPECT_EQ(controll->lifeCount, 3);
  Seconds(1.05f);
  EXPECT_EQ(controll->lifeCount, 2);
  EXPECT_TRUE(Has("2"));
  // The first of two elements with one id; the other kinds' attributes are not read.
  EXPECT_EQ(item->transform.position(), (Vec3{4, 0.5f, -3}));
  EXPECT_NEAR(item->transform.eulerAngles().y, 270, 1e-3);
  EXPECT_EQ(WarningsWith("locked"), 0);
  EXPECT_FALSE(goneRef);
  EXPECT_FALSE(door->locked);
  EXPECT_EQ(door->state, 2);
  // State 2 selects the second clip; state 1 would be the other opening direction.
  EXPECT_EQ(door->animationDoor->playingClip(), "OpenB");
  EXPECT_FALSE(door->GetComponent<Rigidbody>()->isKinematic);
  EXPECT_EQ(pb->ID, 3);
  EXPECT_EQ(block->transform.position(), (Vec3{1, 2, 3}));
  EXPECT_TRUE(lock->isOpen);
  EXPECT_FALSE(lock->GetComponent<Rigidbody>()->isKinematic);
  EXPECT_EQ(replayed, 1);
  // Six objects were tagged and item 3 was removed, which leaves five.
  EXPECT_EQ(manager->objectsToSave.size(), 5u);
  // Waits well past the load to show that the saved trigger event is replayed once and not again.
  Seconds(3);
  EXPECT_EQ(replayed, 1);
  EXPECT_EQ(Errors(), 0);
}

// The file does not name kinds: a door and an item that share an id (as the house's library door
// and cellar key do) each take the element their kind wrote, in either order.
class SharedIdTest : public SaveTest, public ::testing::WithParamInterface<bool> {};

// Matching by id alone would hand both objects the first element. The attributes tell the two
// apart: "locked" marks a door, a bare position and rotation an item. Neither object may warn
// about the element it passes over.
TEST_P(SharedIdTest, ADoorAndAnItemEachTakeTheirOwnElement) {
  const bool doorFirst = GetParam();
  const char* door = "  <instance id=\"3\" locked=\"false\" state=\"1\" locks=\"0\" />\n";
  const char* item =
      "  <instance id=\"3\" x=\"7\" y=\"1\" z=\"2\" rx=\"0\" ry=\"90\" rz=\"0\" />\n";
  Continue();
  WriteFile(std::string("<gen>\n") + (doorFirst ? door : item) + (doorFirst ? item : door) +
            "  <lifes>3</lifes>\n</gen>");
  Door* d = MakeDoor(3);
  d->locked = true;
  GameObject* key = MakeItem(3, {}, {});
  Frames(1);
  Seconds(1.05f);
  EXPECT_FALSE(d->locked);
  EXPECT_EQ(d->state, 1);
  EXPECT_EQ(key->transform.position(), (Vec3{7, 1, 2}));
  EXPECT_EQ(WarningsWith("instance 3"), 0);
}

// Names the two runs after the element that stands first in the file, so a failure shows which
// order broke.
INSTANTIATE_TEST_SUITE_P(EitherOrder, SharedIdTest, ::testing::Bool(),
                         [](const auto& i) { return i.param ? "DoorFirst" : "ItemFirst"; });

TEST_F(SaveTest, ContinueWithoutAFilePlaysAsANewGame) {
  Continue();
  GameObject* item = MakeItem(1, {1, 2, 3}, {});
  Frames(1);
  // With no file to read, the delayed load is not even scheduled, so nothing can later move or
  // remove the scene's objects.
  EXPECT_FALSE(manager->IsInvoking("Delay"));
  EXPECT_FALSE(Has("GameLoaded!"));
  Seconds(2);
  EXPECT_EQ(item->transform.position(), (Vec3{1, 2, 3}));
  EXPECT_EQ(controll->lifeCount, 3);
}

// The file would give itself away if it were read: it lacks item 1, which would be removed, and it
// would set the days to 1.
TEST_F(SaveTest, ANewGameDoesNotReadAnExistingFile) {
  PreferencesStore::Get().SetInt("LoadGame", 0);
  WriteFile("<gen>\n  <lifes>1</lifes>\n</gen>");
  GameObject* item = MakeItem(1, {1, 2, 3}, {});
  Seconds(2);
  EXPECT_TRUE(item->activeSelf());
  EXPECT_EQ(controll->lifeCount, 3);
}

TEST_F(SaveTest, LoadWithoutAFileSaysSo) {
  manager->Load();
  EXPECT_TRUE(Has("Save file not found!"));
}

// Covers a successful save from the written bytes to the preferences that lead to the menu. The
// sound manager and game controller are set up first for the way out of the scene.
TEST_F(SaveTest, SaveWritesTheFileAndLeavesForTheMenuWithTheSaveCounted) {
  GameObject* registry = Make("Registry");
  auto* sound = registry->AddComponent<SoundManager>();
  sound->ref_audio = registry->AddComponent<AudioSource>();
  registry->AddComponent<GameController>()->ref_SoundManager = sound;
  MakeItem(1, {0, 1, 0}, {});
  // Lets the item register, so the saved document holds more than the days.
  Seconds(1.1f);
  manager->Save();
  EXPECT_TRUE(Has("Savce Data"));
  EXPECT_TRUE(Has(manager->path));
  SaveFile file;
  // Checked twice: the reader must accept the file, and its raw bytes must equal the document
  // text, so nothing is added or converted on the way to disk.
  SaveFile::Read(manager->path, file);
  ASSERT_EQ(file.status, SaveFile::Status::Ok);
  std::ifstream in(manager->path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, manager->DocumentText());
  EXPECT_EQ(PreferencesStore::Get().GetInt("HasSaveGame", -1), 1);
  EXPECT_EQ(PreferencesStore::Get().GetString("SceneName"), "MainMenu");
  // Only the save itself is left in the folder.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(data.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

// The folder in the path does not exist, so the write cannot succeed. The save must then stop
// short: HasSaveGame keeps its 0 and the path is not logged, as it is after a good save.
TEST_F(SaveTest, AFailedWriteKeepsThePlayerInTheSceneAndSaysWhy) {
  GameObject* label = Make("SaveFailed");
  auto* text = label->AddComponent<Text>();
  // Hidden first, so that finding it active later proves the failure turned it on.
  label->SetActive(false);
  manager->saveFailedText = text;
  manager->path = data.path() + "/missing/save.xml";
  PreferencesStore::Get().SetInt("HasSaveGame", 0);
  manager->Save();
  EXPECT_TRUE(label->activeSelf());
  EXPECT_NE(text->text.find("Could not save: "), std::string::npos);
  EXPECT_NE(text->text.find("No such file or directory"), std::string::npos);
  EXPECT_EQ(PreferencesStore::Get().GetInt("HasSaveGame", -1), 0);
  EXPECT_FALSE(Has(manager->path));
  EXPECT_EQ(log->CountLevel(LogLevel::Error), 1);
}

}  // namespace
}  // namespace wh::test
