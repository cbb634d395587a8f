/*
 * Builds a level's objects in code and joins them by setting their public fields, with no scene
 * loaded here. The constructor goes from the controllers and task list to the hand, the inventory
 * panel and the ray, because later parts take pointers to earlier ones. Tests then add targets,
 * items or doors and turn the ray with Aim or AimAway. Tick and Side find objects by child
 * position and MakeItem finds a slot by index, so the order of creation matters.
 */
#include "world/world_level.h"

#include "platform/animation/clip.h"

namespace wh::test {

namespace {
ClipPtr Clip(const std::string& name, float length) {
  auto c = std::make_shared<AnimationClip>();
  c->name = name;
  c->length = length;
  return c;
}
Text* Label(Engine& e, const std::string& name, GameObject* parent = nullptr) {
  return e.CreateObject(name, parent)->AddComponent<Text>();
}
}  // namespace

WorldLevel::WorldLevel(Engine& e) : engine(e) {
  registry = e.CreateObject("Registry")->AddComponent<GameController>();

  GameObject* gameObj = e.CreateObject("Game");
  gameObj->SetActive(false);  // only its printers are used
  game = gameObj->AddComponent<GameControll>();
  namePrinter = Label(e, "ObjectName")->gameObject();
  doorPrinter = Label(e, "DoorStatus")->gameObject();
  game->objectNamePrinter = namePrinter;
  game->DoorStatusPrinter = doorPrinter;
  registry->ref_GameControll = game;

  GameObject* list = e.CreateObject("TaskList");
  hints = list->AddComponent<HintManager>();
  hints->hintText = Label(e, "HintText", list);
  hints->hintPanel = e.CreateObject("HintPanel", list);
  hints->hintPanel->SetActive(false);
  for (int i = 0; i < kTasks; ++i) {
    taskContainer t;
    std::string n = std::to_string(i);
    t.taskText = Label(e, "Task" + n, list);
    // The tick has to stay the first child of its task text, because Tick() looks it up with
    // GetChild(0).
    e.CreateObject("Tick", t.taskText->gameObject())->SetActive(false);
    t.textToPrint = "Task " + n;
    t.hintText = "Hint " + n;
    t.watchVideo = e.CreateObject("Watch" + n, list);
    t.watchVideoDone = e.CreateObject("Replay" + n, list);
    t.watchVideoDone->SetActive(false);
    t.hintPref = "Hint" + n;
    hints->AllTaskContainer.push_back(t);
  }
  GameObject* shown = e.CreateObject("Objective");
  objectives = shown->AddComponent<ShowObjectives>();
  objectives->objectiveText = Label(e, "Text", shown);
  objectives->ref_HintManager = hints;
  objectives->objectivePanel = e.CreateObject("Panel", shown);
  objectives->objectivePanel->SetActive(false);
  cutscenes = e.CreateObject("Cutscenes")->AddComponent<CutsceneManager>();
  e.CreateObject("Tutorial")->AddComponent<TutorialManager>();

  GameObject* hand = e.CreateObject("Hand");
  database = hand->AddComponent<ItemsDatabase>();
  for (int i = 0; i < kCollectables; ++i)
    database->Items.push_back({"Collectable" + std::to_string(i), i, i % 2, false});
  // Id 20 lies outside 0..kCollectables-1, so this entry has no slot in the panel built below.
  database->Items.push_back({"Plain", 20, 1, false});
  // The order decides the indices: hands[0] is "Right" and hands[1] is "Left", and handsPos takes
  // them in that order.
  for (const char* name : {"Right", "Left"}) {
    GameObject* anchor = e.CreateObject(name, hand);
    anchor->transform.SetLocalPosition({0.3f, -0.2f, 0.4f});
    anchor->AddComponent<Animation>()->AddClip(Clip("Use", 0.5f));
    hands.push_back(anchor);
  }
  inventory = hand->AddComponent<Inventory>();
  inventory->handsPos = {hands[0], hands[1]};
  inventory->database = database;
  inventory->itemCameraLayerID = 7;
  // Layer 0 is also the one layer in the ray's mask below, while the camera layer, 7, is outside
  // it.
  inventory->itemLayerID = 0;
  dropButton = e.CreateObject("Drop")->AddComponent<Image>();
  dropButton->SetEnabled(false);
  inventory->DropButton = dropButton;

  GameObject* panelObj = e.CreateObject("InventoryPanel");
  panel = panelObj->AddComponent<InventoryPanel>();
  panel->ref_Inventory = inventory;
  for (int i = 0; i < kCollectables; ++i) {
    GameObject* b = e.CreateObject("Slot" + std::to_string(i), panelObj);
    b->AddComponent<Button>()->interactable = false;
    e.CreateObject("Picture", b)->SetActive(false);
    Label(e, "Label", b);
    // Slot i carries id i, which lets MakeItem use an item's id directly as an index into
    // InventoryObject.
    b->AddComponent<InventoryId>()->inventoryId = i;
    panel->InventoryObject.push_back(b);
  }

  GameObject* eye = e.CreateObject("Eye");
  interact = eye->AddComponent<Interact>();
  interact->interactLayers = LayerMask::Of(0);
  interact->interactTag = kTag;
  interact->inventory = inventory;
  interactButton = e.CreateObject("InteractButton")->AddComponent<Image>();
  interact->interactButton = interactButton;
  interact->inventoryPanel = panelObj;
  interactPanel = e.CreateObject("InteractPanel");
  interact->interactPanel = interactPanel;
  // Longer than Target's default distance of 2, so a target made with the defaults is within reach
  // once aimed at.
  interact->rayDistance = 3;
}

// Turns the point (0, 0, distance) about the origin by yaw, so yaw 180 and distance 2 give (0, 0,
// -2). The object gets the same rotation, which keeps the thin 0.2 side of its box along the line
// from the origin.
GameObject* WorldLevel::Target(const std::string& name, float yaw, float distance,
                               const std::string& tag) {
  GameObject* o = engine.CreateObject(name);
  o->tag = tag;
  o->transform.SetPosition(Euler(0, yaw, 0) * Vec3{0, 0, distance});
  o->transform.SetRotation(Euler(0, yaw, 0));
  o->AddComponent<BoxCollider>()->size = {0.4f, 0.4f, 0.2f};
  return o;
}

// Uses the target's position at the time of the call; aim again if the target moves afterwards.
void WorldLevel::Aim(GameObject* target) {
  interact->transform().LookAt(target->transform.position());
}

// Faces along -Z, away from targets made near yaw 0. One made near yaw 180 would be in front of
// the ray.
void WorldLevel::AimAway() {
  interact->transform().SetRotation(Euler(0, 180, 0));
}

// A collectable's itemName is built from its id, not from `name`, to match the database: id 3
// gives "Collectable3". The save id depends on saveId alone, and a negative one adds no
// ObjectSaveID.
Item* WorldLevel::MakeItem(const std::string& name, int id, bool collectable, float yaw,
                           int saveId) {
  GameObject* o = Target(name, yaw);
  o->AddComponent<Rigidbody>()->isKinematic = true;
  o->AddComponent<OutlineHighlight>()->SetEnabled(false);
  auto* item = o->AddComponent<Item>();
  item->itemID = id;
  item->itemName = collectable ? "Collectable" + std::to_string(id) : name;
  item->adInInventory = collectable;
  if (saveId >= 0) o->AddComponent<ObjectSaveID>()->objectID = saveId;
  // An id outside the slots is skipped here to keep the index in range. A second collectable with
  // the same id replaces the first as its slot's object.
  if (collectable && id >= 0 && id < kCollectables)
    panel->InventoryObject[id]->GetComponent<InventoryId>()->obj = o;
  return item;
}

Door* WorldLevel::MakeDoor(const std::string& name, bool locked, int keyID, int saveId) {
  GameObject* leaf = engine.CreateObject(name);
  auto* anim = leaf->AddComponent<Animation>();
  for (const char* clip : {"OpenA", "OpenB", "CloseA", "CloseB", "Rattle"})
    anim->AddClip(Clip(clip, 0.5f));
  auto* door = leaf->AddComponent<Door>();
  door->animationDoor = anim;
  // These names must match the clips added above, which are the ones the door's Animation holds.
  door->openNameA = "OpenA", door->openNameB = "OpenB";
  door->closeNameA = "CloseA", door->closeNameB = "CloseB";
  door->tryOpenName = "Rattle";
  door->locked = locked;
  door->keyID = keyID;
  if (saveId >= 0) leaf->AddComponent<ObjectSaveID>()->objectID = saveId;
  for (int i = 0; i < 2; ++i) {
    // At distance 2, yaws of -20 and 20 put the centres about 1.37 apart, well over the 0.4 box
    // width, so the ray can pick out one side.
    GameObject* side = Target(name + "/Side" + std::to_string(i), i == 0 ? -20.f : 20.f);
    side->SetParent(leaf, true);
    side->name = "Side" + std::to_string(i);
    auto* s = side->AddComponent<DoorSiders>();
    s->doorSideID = i;
    s->genDoor = door;
    side->AddComponent<InteractiveObjectName>()->objectName = "Locked door";
  }
  return door;
}

// Relies on MakeDoor parenting side 0 before side 1 and giving the leaf no other children; i must
// be 0 or 1.
DoorSiders* WorldLevel::Side(Door* door, int i) {
  return door->transform().GetChild(i)->gameObject()->GetComponent<DoorSiders>();
}

// The index is not checked, so task must be in 0..kTasks-1.
GameObject* WorldLevel::Tick(int task) {
  return hints->AllTaskContainer[task].taskText->transform().GetChild(0)->gameObject();
}

// The marker tells a switched-off printer from one showing empty text. It looks at the printer's
// own active flag, not its parents', and an active printer must have a Text.
std::string WorldLevel::Printed(GameObject* printer) {
  if (!printer->activeSelf()) return "(hidden)";
  return printer->GetComponent<Text>()->text;
}

}  // namespace wh::test
