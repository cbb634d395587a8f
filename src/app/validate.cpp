/*
 * Loads each named scene file into an engine and reports the rules its objects break, one text
 * line per fault, led by the object's path. ValidateScenes drives the work: a file that loads goes
 * through SceneRuleProblems and then ReachabilityProblems, and it counts as broken when either
 * returns a line. SceneRuleProblems gathers save ids while it visits items, locks and doors, and
 * compares them with the objective chain's needs only at the end, so those loops must come first.
 * A broken rule adds a line and checking goes on, so one run can show many faults.
 */
#include "app/validate.h"

#include <fmt/format.h>

#include <cstdio>
#include <map>
#include <set>

#include "actors/enemy.h"
#include "actors/enemy_call.h"
#include "actors/hide_place.h"
#include "actors/trigger_enter.h"
#include "actors/trigger_events.h"
#include "gameplay/cutscene_callback.h"
#include "gameplay/cutscene_manager.h"
#include "gameplay/game_controll.h"
#include "gameplay/hint_manager.h"
#include "gameplay/tutorial_manager.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/physics/rigidbody.h"
#include "save/object_save_id.h"
#include "save/saved_instance.h"
#include "world/door.h"
#include "world/door_siders.h"
#include "world/interactive_object_name.h"
#include "world/inventory_id.h"
#include "world/inventory_panel.h"
#include "world/item.h"
#include "world/items_database.h"
#include "world/lock.h"

namespace wh {
namespace {

// Every component of a kind in the scene, active or not: a rule holds for objects shown later too.
template <class T>
std::vector<T*> All(const Engine& engine) {
  return engine.FindObjectsOfType<T>(/*includeInactive=*/true);
}

std::string PathOf(const Component* c) {
  return c->gameObject()->Path();
}

}  // namespace

// In the scene the game is won in, the story's references: the tutorial, every cutscene and the
// manager that starts them, the intro the game starts with, the wife's zone. Left unset, each
// would only be one warning at the moment the story needed it.
template <class Say>
void StoryProblems(Engine& engine, Say& say) {
  // Reports only unset references; the caller passes the field's name as text, since the message
  // has to name it.
  auto need = [&](const Component* c, const char* type, const char* field, bool set) {
    if (!set) say(PathOf(c), fmt::format("the story needs {}.{} set", type, field));
  };
  // The list must be long enough and have no empty slot, even beyond the required length. Either
  // fault gives the same single line for the whole list: five entries with the third unset are
  // reported once.
  auto needAll = [&](const Component* c, const char* type, const char* field,
                     const std::vector<Ref<GameObject>>& list, size_t atLeast) {
    bool set = list.size() >= atLeast;
    for (const auto& r : list) set = set && r;
    need(c, type, field, set);
  };
  // A missing manager is one fault of the scene; the loop then has nothing to visit, so its fields
  // are not listed one by one.
  std::vector<CutsceneManager*> managers = All<CutsceneManager>(engine);
  if (managers.empty()) say("the scene", "the story needs a cutscene manager (CutsceneManager)");
  for (CutsceneManager* m : managers) {
    const char* t = "CutsceneManager";
    // The first pair fixes the type for the whole table, so each pointer must be to the same kind
    // of Ref. A field of another kind needs its own call to `need`.
    for (auto [field, ref] : {std::pair{"policeMan", &m->policeMan},
                              {"policeCutscene", &m->policeCutscene},
                              {"standingMan", &m->standingMan},
                              {"velda", &m->velda},
                              {"knife", &m->knife},
                              {"wifeCutscene", &m->wifeCutscene},
                              {"kidCutscene", &m->kidCutscene},
                              {"kidMonster", &m->kidMonster},
                              {"kid", &m->kid},
                              {"kidMonster2", &m->kidMonster2},
                              {"finalCutscene", &m->finalCutscene}})
      need(m, t, field, static_cast<bool>(*ref));
  }
  std::vector<TutorialManager*> tutorials = All<TutorialManager>(engine);
  if (tutorials.empty()) say("the scene", "the story needs a tutorial (TutorialManager)");
  for (TutorialManager* m : tutorials) {
    const char* t = "TutorialManager";
    for (auto [field, ref] : {std::pair{"player", &m->player},
                              {"playerTutorialSpawnPoint1", &m->playerTutorialSpawnPoint1},
                              {"playerTutorialSpawnPoint2", &m->playerTutorialSpawnPoint2},
                              {"playerTutorialSpawnPoint3", &m->playerTutorialSpawnPoint3},
                              {"fadeImage", &m->fadeImage},
                              {"tutorialStartPanel", &m->tutorialStartPanel},
                              {"tutorialEndPanel", &m->tutorialEndPanel},
                              {"joystickText", &m->joystickText},
                              {"joystickHandle", &m->joystickHandle},
                              {"inGameUI", &m->inGameUI},
                              {"torchEnableText", &m->torchEnableText},
                              {"torchDisableText", &m->torchDisableText},
                              {"mainCamera", &m->mainCamera},
                              {"tutorialUI", &m->tutorialUI},
                              {"rotateImage", &m->rotateImage},
                              {"plate", &m->plate},
                              {"joystick", &m->joystick},
                              {"trackpad", &m->trackpad}})
      need(m, t, field, static_cast<bool>(*ref));
    // At least one tutorial object, and no empty slot among them.
    needAll(m, t, "tutorialsObjects", m->tutorialsObjects, 1);
  }
  for (CutsceneCallback* c : All<CutsceneCallback>(engine)) {
    need(c, "CutsceneCallback", "director", static_cast<bool>(c->director));
    needAll(c, "CutsceneCallback", "mainCutsceneContainer", c->mainCutsceneContainer, 5);
    // Only cutscene number 0 is held to having a previous door; other numbers may leave it unset.
    if (c->cutsceneNumber == 0)
      need(c, "CutsceneCallback", "previousDoor", static_cast<bool>(c->previousDoor));
  }
  for (GameControll* g : All<GameControll>(engine))
    need(g, "GameControll", "cutscene1", static_cast<bool>(g->cutscene1));
  if (All<TriggerEnter>(engine).empty())
    say("the scene", "the story needs the wife's zone (TriggerEnter)");
}

std::vector<std::string> SceneRuleProblems(Engine& engine) {
  std::vector<std::string> out;
  auto say = [&](const std::string& path, const std::string& rule) {
    out.push_back(path + ": " + rule);
  };
  std::vector<ItemsDatabase*> dbs = All<ItemsDatabase>(engine);
  std::vector<InventoryPanel*> panels = All<InventoryPanel>(engine);
  // Maps a save id to the paths of the collectables carrying it, so that both a missing id and a
  // shared one can be reported further down.
  std::map<int, std::vector<std::string>> itemSaveIds;
  for (Item* it : All<Item>(engine)) {
    // Items that do not go into the inventory are not collectables: they skip these rules and
    // their save ids do not count for the chain.
    if (!it->adInInventory) continue;
    GameObject* o = it->gameObject();
    std::string p = o->Path();
    if (ObjectSaveID* s = o->GetComponent<ObjectSaveID>())
      itemSaveIds[s->objectID].push_back(p);
    else
      say(p, "a collectable needs a save identity (ObjectSaveID)");
    if (!o->GetComponent<EnemyCall>()) say(p, "a collectable needs an enemy call (EnemyCall)");
    if (dbs.empty()) {
      say(p, "a collectable needs the item database (ItemsDatabase), and the scene has none");
    } else {
      const auto& items = dbs.front()->Items;
      // The item id doubles as the index into the database, so the range is tested before the
      // entry is read. With 4 entries, id 4 is reported here and the comparison of id and name is
      // not reached.
      if (it->itemID < 0 || it->itemID >= static_cast<int>(items.size()))
        say(p,
            fmt::format("a collectable needs database entry {} (its item id); the database has {}",
                        it->itemID, items.size()));
      else if (items[it->itemID].id != it->itemID || items[it->itemID].name != it->itemName)
        say(p, fmt::format("database entry {} must have id {} and name '{}', not id {} and '{}'",
                           it->itemID, it->itemID, it->itemName, items[it->itemID].id,
                           items[it->itemID].name));
    }
    if (panels.empty()) {
      say(p, "a collectable needs the inventory panel (InventoryPanel), and the scene has none");
    } else {
      const auto& buttons = panels.front()->InventoryObject;
      // An id outside the list and an empty slot both give null and so share one message below.
      GameObject* b = it->itemID >= 0 && it->itemID < static_cast<int>(buttons.size())
                          ? buttons[it->itemID].get()
                          : nullptr;
      // The button has to point back at this very object, not just carry the same number. Of two
      // items with id 3, at most one can be the button's object, so the other is reported.
      InventoryId* id = b ? b->GetComponent<InventoryId>() : nullptr;
      if (!b)
        say(p,
            fmt::format("a collectable needs inventory button {} (its item id); the panel has {}",
                        it->itemID, buttons.size()));
      else if (!id || id->inventoryId != it->itemID || id->obj.get() != o)
        say(p, fmt::format("inventory button {} ({}) must stand for this item", it->itemID,
                           b->Path()));
    }
  }
  // Counts the locks that refer to each door, inactive ones included. It has to be complete before
  // the doors are compared with it.
  std::map<const Door*, int> holding;
  std::map<int, std::vector<Lock*>> lockSaveIds;
  for (Lock* l : All<Lock>(engine)) {
    GameObject* o = l->gameObject();
    if (!o->GetComponent<Rigidbody>()) say(o->Path(), "a lock needs a rigid body");
    ObjectSaveID* s = o->GetComponent<ObjectSaveID>();
    if (l->playItemAnim && !s)
      say(o->Path(), "a lock with a hand clip (playItemAnim) needs a save identity (ObjectSaveID)");
    // A lock without a save identity is not recorded, so it cannot fill one of the chain's lock
    // ids later.
    if (s) lockSaveIds[s->objectID].push_back(l);
    if (l->door) ++holding[l->door.get()];
  }
  // A null result means the object has what its saved kind requires; otherwise it is the name of
  // the missing component.
  for (ObjectSaveID* s : All<ObjectSaveID>(engine))
    if (const char* type = s->MissingComponent())
      say(PathOf(s),
          fmt::format("saved as {} (ObjectSaveID) but has no {}", KindName(s->objectType), type));
  std::set<int> doorSaveIds;
  for (Door* d : All<Door>(engine)) {
    GameObject* o = d->gameObject();
    if (ObjectSaveID* s = o->GetComponent<ObjectSaveID>())
      doorSaveIds.insert(s->objectID);
    else
      say(o->Path(), "a door needs a save identity (ObjectSaveID)");
    // Looking up a door that no lock refers to yields 0, so locksCount 0 without locks is in
    // order, while locksCount 2 with one lock is reported.
    if (d->locksCount != holding[d])
      say(o->Path(),
          fmt::format("locksCount is {} but {} locks hold the door", d->locksCount, holding[d]));
  }

  // The objective chain's own rules, where there is one.
  std::vector<HintManager*> lists = All<HintManager>(engine);
  // Without a task list the rules below do not apply, and the general findings so far are the
  // result.
  if (lists.empty()) return out;
  for (DoorSiders* s : All<DoorSiders>(engine))
    if (!s->gameObject()->GetComponent<InteractiveObjectName>())
      say(PathOf(s), "a door side needs a name (InteractiveObjectName)");
  HintManager* hm = lists.front();
  // More than 16 tasks are accepted. A shorter list is reported, and the tasks it does have are
  // still examined below.
  if (hm->AllTaskContainer.size() < 16)
    say(PathOf(hm),
        fmt::format("the objective chain needs 16 tasks, not {}", hm->AllTaskContainer.size()));
  // Hint keys seen so far. An insert that finds the key already present marks the later task as
  // the duplicate; empty keys are reported as missing and never enter the set.
  std::set<std::string> keys;
  for (size_t i = 0; i < hm->AllTaskContainer.size(); ++i) {
    const taskContainer& t = hm->AllTaskContainer[i];
    std::string p = fmt::format("{}: task {}", PathOf(hm), i);
    if (t.textToPrint.empty()) out.push_back(p + ": a task needs its text");
    if (t.hintText.empty()) out.push_back(p + ": a task needs its hint");
    if (!t.taskSprite) out.push_back(p + ": a task needs its picture");
    if (!t.taskText) out.push_back(p + ": a task needs its line in the list");
    if (t.hintPref.empty())
      out.push_back(p + ": a task needs its hint key");
    else if (!keys.insert(t.hintPref).second)
      out.push_back(p + ": hint key '" + t.hintPref + "' is another task's too");
  }
  // The whole chain, in the scene the game is won in.
  bool escape = false;
  // One win trigger is enough to make this the scene where the game is won. Other scenes may hold
  // only part of the chain's objects, so they return before the ids are required.
  for (TriggerEvents* t : All<TriggerEvents>(engine)) escape = escape || t->isWinTrigger;
  if (!escape) return out;
  for (int id = 0; id <= 8; ++id) {
    // A shared id is reported at the second carrier, naming the first; further carriers get no
    // line of their own.
    auto it = itemSaveIds.find(id);
    if (it == itemSaveIds.end())
      say(PathOf(hm), fmt::format("the objective chain needs a collectable with save id {}", id));
    else if (it->second.size() > 1)
      say(it->second[1], fmt::format("save id {} is also {}'s", id, it->second[0]));
  }
  if (!doorSaveIds.count(3)) say(PathOf(hm), "the objective chain needs the door with save id 3");
  for (int id : {301, 302}) {
    // When several locks carry the id, the first one found is the one examined for its hand clip.
    auto it = lockSaveIds.find(id);
    if (it == lockSaveIds.end())
      say(PathOf(hm), fmt::format("the objective chain needs the lock with save id {}", id));
    else if (!it->second.front()->playItemAnim)
      say(PathOf(it->second.front()),
          fmt::format("lock {} starts a cutscene only with a hand clip (playItemAnim)", id));
  }
  StoryProblems(engine, say);
  return out;
}

std::vector<std::string> ReachabilityProblems(Engine& engine) {
  std::vector<std::string> out;
  // A scene without mesh settings is not held to these rules and gives no findings, as does one
  // without a player spawn to start from.
  if (All<NavMeshSettings>(engine).empty()) return out;
  GameControll* gc = engine.FindObjectOfType<GameControll>();
  if (!gc || !gc->playerSpawnPoint) return out;
  NavigationWorld& nav = engine.service<NavigationWorld>();
  // Without a mesh each later check would fail for the same reason, so a single line is returned
  // instead.
  if (!nav.Ensure()) return {"the scene: no navigation mesh could be built"};
  GameObject* spawnObj = gc->playerSpawnPoint.get();
  // The point on the mesh nearest the spawn, used as the start of each path below. It must be
  // found before `check` is called, so a spawn off the mesh ends the function.
  NavMeshHit start;
  // The spawn is the body's centre, a metre over the floor.
  if (!nav.SamplePosition(spawnObj->transform.position() - Vec3{0, 1, 0}, &start, 1.5f))
    return {spawnObj->Path() + ": the player's spawn is off the navigation mesh"};
  // Tests one object in two stages, first for mesh close by and then for a path to that spot, so
  // the message tells a misplaced object from one that is cut off.
  auto check = [&](GameObject* o, const char* what) {
    Vec3 p = o->transform.position();
    // Filled by whichever sample succeeds; the lowered one is tried only if the first misses. For
    // an item 2 m above the floor the first, with its reach of 1.6, falls short, while the second
    // starts 1 m above the floor and finds it.
    NavMeshHit near;
    // Things lie on tables and shelves: the floor in front of them counts.
    if (!nav.SamplePosition(p, &near, 1.6f) &&
        !nav.SamplePosition(p - Vec3{0, 1, 0}, &near, 1.6f)) {
      out.push_back(fmt::format("{}: the {} is not near the navigation mesh", o->Path(), what));
      return;
    }
    // A path that was found may still stop short of its goal, so its last corner has to lie within
    // 0.3 of the target spot; one ending 0.5 away counts as unreachable. The test for an empty
    // list comes first because back() needs an element.
    std::vector<Vec3> corners;
    if (!nav.CalculatePath(start.position, near.position, corners) || corners.empty() ||
        Distance(corners.back(), near.position) > 0.3f)
      out.push_back(
          fmt::format("{}: the {} cannot be reached from the player's spawn", o->Path(), what));
  };
  for (Enemy* e : All<Enemy>(engine))
    for (size_t i = 1; i < e->wayPoints.size(); ++i)
      if (e->wayPoints[i]) check(e->wayPoints[i].get(), "way point");
  for (Item* it : All<Item>(engine))
    if (it->adInInventory) check(it->gameObject(), "collectable");
  for (Lock* l : All<Lock>(engine)) check(l->gameObject(), "lock");
  // A hiding place is got into from where one leaves it.
  for (HidePlace* h : All<HidePlace>(engine))
    check(h->outPlace ? h->outPlace.get() : h->gameObject(), "hiding place");
  for (TriggerEvents* t : All<TriggerEvents>(engine))
    if (t->isWinTrigger) check(t->gameObject(), "escape zone");
  return out;
}

int ValidateScenes(const std::vector<std::string>& files) {
  if (files.empty()) {
    std::fputs("wakehouse-cli validate-scene: name at least one file\n", stderr);
    return 2;
  }
  // Keeps the engine's own log off stderr, so that the error lines printed below are not mixed
  // with it. It is not switched back on here.
  Log::SetStderr(false);
  int broken = 0;
  for (const std::string& f : files) {
    // A fresh engine per file, so one file's objects cannot satisfy another's references.
    Engine engine;
    LoadError err;
    auto doc = JsonDocument::Load(f, &err);
    // Objects are created only if the document was read; either stage leaves its reason in `err`.
    bool ok = doc && engine.scenes().Instantiate(*doc, &err);
    if (!ok) {
      std::fprintf(stderr, "error: %s\n", err.ToString().c_str());
      // The rules need loaded objects, so a file that fails to load is counted and skipped.
      ++broken;
      continue;
    }
    std::vector<std::string> problems = SceneRuleProblems(engine);
    for (std::string& p : ReachabilityProblems(engine)) problems.push_back(std::move(p));
    // A file with several faults prints a line for each but adds only one to `broken`.
    for (const std::string& p : problems)
      std::fprintf(stderr, "error: %s: %s\n", f.c_str(), p.c_str());
    if (problems.empty())
      std::printf("ok: %s (%d objects)\n", f.c_str(), engine.objectCount());
    else
      ++broken;
  }
  // The count is reduced to 0 or 1: as an exit status, 2 would look like the missing-files case,
  // and 256 would wrap to 0 on systems that keep only eight bits.
  return broken ? 1 : 0;
}

}  // namespace wh
