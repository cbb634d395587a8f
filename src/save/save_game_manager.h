#pragma once
// Save and continue. Save() writes every registered saved object and the days left to save.xml
// in the data folder and leaves for the main menu; a scene started to continue ("LoadGame" 1)
// moves, re-states or destroys the saved objects by the file one second after it starts.
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "platform/core/component.h"

namespace wh {

class GameControll;
class ObjectSaveID;
enum class ObjectType;
class SaveFile;
class Text;

class SaveGameManager : public Component {
 public:
  Ref<GameControll> gameControll;
  std::string path;
  std::vector<Ref<ObjectSaveID>> objectsToSave;
  // A label on the pause panel that tells the player why a save failed; hidden until then.
  Ref<Text> saveFailedText;

  void Awake() override;
  void Start() override;

  void Save();
  void Load();
  void Delay();
  void LoadSceneData(pugi::xml_node root);
  pugi::xml_node CheckObjectID(int i, pugi::xml_node root);
  static pugi::xml_node OfItsKind(const std::vector<pugi::xml_node>& same, ObjectType kind);

  // The document Save() writes, as text.
  std::string DocumentText() const;

 private:
  void Restore(ObjectSaveID& id, const pugi::xml_node& element);
  const SaveFile* reading_ = nullptr;  // the file being restored, for the lines of its problems
};

}  // namespace wh
