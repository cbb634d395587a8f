/*
 * Writes the registered objects of a scene to XML and puts them back on continue. Save builds the
 * document from objectsToSave, writes it and leaves through gameControll. Start schedules Delay,
 * which calls Load; that reads the file and hands its root to LoadSceneData, where each object is
 * matched to an element by id and kind and given to Restore, or destroyed when its id is absent.
 * Only objects already in the list are handled, so their own delayed registration has to come
 * first.
 */
#include "save/save_game_manager.h"

#include <fmt/format.h>

#include <filesystem>
#include <unordered_map>

#include "actors/trigger_events.h"
#include "gameplay/game_controll.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/registry.h"
#include "platform/ui/text.h"
#include "save/object_save_id.h"
#include "save/save_file.h"
#include "save/save_text.h"
#include "save/saved_instance.h"
#include "world/door.h"
#include "world/lock.h"
#include "world/puzzle_block.h"

namespace wh {

WH_COMPONENT(SaveGameManager) {
  t.Field("gameControll", &SaveGameManager::gameControll)
      .Field("saveFailedText", &SaveGameManager::saveFailedText)
      .Op("Save", &SaveGameManager::Save)
      .Op("Load", &SaveGameManager::Load)
      .Op("Delay", &SaveGameManager::Delay);
}

void SaveGameManager::Awake() {
  // A GameControll on the same object takes precedence over the one set through the field.
  if (auto* own = GetComponent<GameControll>()) gameControll = own;
  const std::string& dir = engine().options().dataDir;
  // An empty path stands for "no data folder": Start then schedules no load, and Save reports an
  // error instead of writing.
  path = dir.empty() ? std::string() : dir + "/save.xml";
}

void SaveGameManager::Start() {
  PreferencesStore& prefs = PreferencesStore::Get();
  std::error_code ec;
  // The error_code form of exists gives false instead of throwing when the path cannot be
  // examined.
  if (prefs.HasKey("LoadGame") && prefs.GetInt("LoadGame") == 1 && !path.empty() &&
      std::filesystem::exists(path, ec)) {
    Invoke("Delay", 1);
    Log::Info("GameLoaded!");
  }
}

void SaveGameManager::Delay() {
  Load();
}

void SaveGameManager::Load() {
  SaveFile file;
  SaveFile::Read(path, file);
  if (path.empty() || file.status == SaveFile::Status::Missing) {
    Log::Info("Save file not found!");
    return;
  }
  if (file.status == SaveFile::Status::Unreadable) {
    // Nothing of it is restored: the scene plays as a new game, and the file is kept aside.
    Log::Warningf("save: {}; the game starts anew", file.Describe(file.problems.front()));
    // A failed open or read says nothing about the content, so only a damaged file is moved;
    // otherwise it stays where it is for the next try.
    if (file.damaged) {
      std::string aside = SaveFile::SetAside(path);
      if (aside.empty())
        Log::Warningf("save: could not move '{}' aside", path);
      else
        Log::Infof("save: the damaged save is kept as '{}'", aside);
    }
    return;
  }
  // Points at a local, so it must be null again before Load returns. While set, it lets the
  // warnings below name the file's lines.
  reading_ = &file;
  LoadSceneData(file.root());
  reading_ = nullptr;
}

void SaveGameManager::LoadSceneData(pugi::xml_node root) {
  auto lineOf = [&](const pugi::xml_node& n) { return reading_ ? reading_->LineOf(n) : 0; };
  auto warn = [&](int line, const std::string& what) {
    if (reading_)
      Log::Warningf("save: {}", reading_->Describe({line, what}));
    else
      Log::Warningf("save: {}", what);
  };
  pugi::xml_node lifes = root.child("lifes");
  // Text that is no number becomes 0 and is refused together with counts below 1, so "abc" and
  // "-2" both leave lifeCount as it was, while "3" sets it to 3.
  int days = lifes ? save_text::ParseInt(lifes.text().get()).value_or(0) : 0;
  if (!lifes) {
    warn(lineOf(root), "no \"lifes\"; the days stay as they are");
  } else if (days < 1) {
    warn(lineOf(lifes),
         fmt::format("\"lifes\" is not a count of days: \"{}\"", lifes.text().get()));
  } else {
    Log::Info(save_text::Int(days));
    gameControll->lifeCount = days;
  }
  // The elements of each id in document order, as CheckObjectID walks them, indexed once: a walk
  // per object would cost the square of the count. Elements without a readable id match nothing.
  std::unordered_map<int, std::vector<pugi::xml_node>> byId;
  for (pugi::xml_node el : root.children("instance")) {
    pugi::xml_attribute idAttr = el.attribute("id");
    // A missing attribute has an empty value, which ParseInt refuses too; idAttr then tells the
    // two warnings apart.
    if (std::optional<int> id = save_text::ParseInt(idAttr.value()))
      byId[*id].push_back(el);
    else
      warn(lineOf(el),
           idAttr ? fmt::format("instance id is not a whole number: \"{}\"", idAttr.value())
                  : std::string("instance without \"id\""));
  }

  int restored = 0, gone = 0;
  for (size_t i = 0; i < objectsToSave.size(); ++i) {
    ObjectSaveID* id = objectsToSave[i].get();
    if (!id) continue;
    auto found = byId.find(id->objectID);
    // Elements are looked up, not used up. With scene ids 3, 3 and 7 and a file holding only 3,
    // both objects with 3 are restored and the one with 7 is destroyed. Two objects of one kind
    // sharing an id would therefore get the same element, so ids must be unique within a kind.
    if (found == byId.end()) {
      ++gone;
      // Gone when the game was saved; it leaves the list when the destruction takes effect.
      Log::Infof("save: '{}' was gone when the game was saved", id->gameObject()->Path());
      engine().Destroy(id->gameObject());
      continue;
    }
    Restore(*id, OfItsKind(found->second, id->objectType));
    ++restored;
  }
  Log::Infof("save: {} objects restored, {} gone", restored, gone);
}

// Finds one object's element by walking the document, with the same choice among equal ids as
// LoadSceneData. The node is null for an index out of range, an empty reference or an id the file
// lacks.
pugi::xml_node SaveGameManager::CheckObjectID(int i, pugi::xml_node root) {
  if (i < 0 || static_cast<size_t>(i) >= objectsToSave.size() || !objectsToSave[i]) return {};
  int want = objectsToSave[i]->objectID;
  std::vector<pugi::xml_node> same;
  for (pugi::xml_node el : root.children("instance")) {
    std::optional<int> id = save_text::ParseInt(el.attribute("id").value());
    if (id && *id == want) same.push_back(el);
  }
  return same.empty() ? pugi::xml_node() : OfItsKind(same, objectsToSave[i]->objectType);
}

// The file does not say an element's kind, and a scene may give one id to objects of two kinds
// (the library door and the cellar key both carry 3): of the elements with the id, the first
// whose attributes are those its kind writes, else the first of all, as before.
pugi::xml_node SaveGameManager::OfItsKind(const std::vector<pugi::xml_node>& same,
                                          ObjectType kind) {
  // Kinds share attributes, so one name is not always enough: locks record a rotation as items do,
  // and doors a state as triggers do, hence the tests for an absent attribute. A switchable has
  // nothing beyond its id. If id 3 has one element with "locked" and another with "rx", an item
  // passes over the first and takes the second.
  auto fits = [kind](const pugi::xml_node& el) {
    switch (kind) {
      case ObjectType::item:
        return el.attribute("rx") && !el.attribute("lockState");
      case ObjectType::door:
        return static_cast<bool>(el.attribute("locked"));
      case ObjectType::switchable:
        return !el.first_attribute().next_attribute();
      case ObjectType::puzzle:
        return static_cast<bool>(el.attribute("puzzleID"));
      case ObjectType::locks:
        return static_cast<bool>(el.attribute("lockState"));
      case ObjectType::triggerEvent:
        return el.attribute("state") && !el.attribute("locked");
    }
    return false;
  };
  for (const pugi::xml_node& el : same)
    if (fits(el)) return el;
  // Needs at least one element in the list; both callers make sure of that.
  return same.front();
}

// Applies the values one by one: whatever the element did not yield stays as the scene set it, so
// one bad attribute does not cost the rest. An object without the component its kind needs is left
// entirely unchanged, position included.
void SaveGameManager::Restore(ObjectSaveID& id, const pugi::xml_node& el) {
  std::vector<SaveProblem> problems;
  auto lineOf = [&](const pugi::xml_node& n) { return reading_ ? reading_->LineOf(n) : 0; };
  SavedInstance s = SavedInstance::Read(el, id.objectID, id.objectType, lineOf, problems);
  for (const SaveProblem& p : problems)
    Log::Warningf("save: {}", reading_ ? reading_->Describe(p) : p.what);
  Transform& t = id.transform();
  auto place = [&] {
    if (s.position) t.SetPosition(*s.position);
    if (s.euler) t.SetEulerAngles(*s.euler);
  };
  auto lacks = [&](const char* type) {
    Log::Warningf("save: '{}' is saved as {} but has no {}; it is not restored",
                  id.gameObject()->Path(), KindName(id.objectType), type);
  };
  switch (id.objectType) {
    case ObjectType::item:
      place();
      break;
    case ObjectType::door:
      if (Door* d = id.GetComponent<Door>()) {
        if (s.locked) d->locked = *s.locked;
        if (s.state) d->state = *s.state;
        if (s.locks) d->locksCount = *s.locks;
        // Comes after the assignments so that the door's LoadState runs with the restored values;
        // the trigger below keeps the same order.
        d->LoadState();
      } else {
        lacks("Door");
      }
      break;
    case ObjectType::puzzle:
      if (PuzzleBlock* b = id.GetComponent<PuzzleBlock>()) {
        if (s.position) t.SetPosition(*s.position);
        if (s.puzzleID) b->ID = *s.puzzleID;
      } else {
        lacks("PuzzleBlock");
      }
      break;
    case ObjectType::locks:
      if (Lock* l = id.GetComponent<Lock>()) {
        place();
        if (s.lockState) l->isOpen = *s.lockState;
        // Tests the lock itself, not the file's value: when lockState is absent, a lock that is
        // open in the scene still gets its UnlockEvent.
        if (l->isOpen) l->UnlockEvent();
      } else {
        lacks("Lock");
      }
      break;
    case ObjectType::triggerEvent:
      if (TriggerEvents* te = id.GetComponent<TriggerEvents>()) {
        if (s.triggerState) te->activated = *s.triggerState;
        te->LoadState();
      } else {
        lacks("TriggerEvents");
      }
      break;
    // Being in the file is all that counts for this kind: it spares the object from destruction.
    case ObjectType::switchable:
      break;
  }
}

std::string SaveGameManager::DocumentText() const {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("gen");
  // An object destroyed during play has left the list and gets no element, and that absence is
  // what makes LoadSceneData destroy it again on continue.
  for (const Ref<ObjectSaveID>& id : objectsToSave)
    if (id) id->GetElement(root);
  root.append_child("lifes").text().set(save_text::Int(gameControll->lifeCount).c_str());
  return save_text::Document(doc);
}

void SaveGameManager::Save() {
  Log::Info("Savce Data");
  std::string text = DocumentText();
  std::string error =
      path.empty() ? std::string("there is no data folder") : SaveFile::WriteAtomic(path, text);
  if (!error.empty()) {
    // The player stays in the scene with the old save, if any, and is told why.
    Log::Errorf("save: cannot write '{}': {}", path, error);
    if (saveFailedText) {
      saveFailedText->text = "Could not save: " + error;
      saveFailedText->gameObject()->SetActive(true);
    }
    return;
  }
  Log::Info(path);
  for (const Ref<ObjectSaveID>& id : objectsToSave)
    if (id) Log::Infof("save: '{}' saved as {}", id->gameObject()->Path(), id->Values().Text());
  gameControll->MainMenuExit(1);
}

}  // namespace wh
