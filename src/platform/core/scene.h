#pragma once
// Scenes, the scene manager and scene files.
//
// A scene file (assets/scenes/NAME.scene.json, comments allowed):
//   { "objects": [
//       { "name": "Door1", "prefab": "door", "position": [1, 0, 2],
//         "components": [ { "type": "Door", "locked": true } ] },
//       { "name": "Lamp", "tag": "Light", "layer": 0, "active": false,
//         "position": [0, 2, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//         "components": [ { "type": "Blink", "target": "Door1/Hinge",
//                           "onDone": [ { "target": "Door1", "component": "Door",
//                                         "op": "Open", "arg": 1 } ] } ],
//         "children": [ ... ] } ] }
// References name objects by path from the scene root. A prefab entry (assets/prefabs/NAME.json,
// one object) is merged with the entry: its fields override the prefab's, its components are
// matched by type and its children by name.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/game_object.h"

namespace wh {

class Engine;

class Scene {
 public:
  Scene(Engine& e, std::string name, int buildIndex);
  ~Scene();
  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
  GameObject* Find(std::string_view path) const;

 private:
  friend class Engine;
  friend class GameObject;
  friend class SceneManager;
  std::unique_ptr<GameObject> Detach(GameObject* root);
  void AddRoot(std::unique_ptr<GameObject> root);
  Engine& engine_;
  std::string name_;
  int buildIndex_;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

// What a failed load says: file, line and the path of the offending field.
struct LoadError {
  std::string file;
  int line = 0;
  std::string path;
  std::string message;
  std::string ToString() const;
};

// Reads a JSON document with comments. Every failure of the text (bad syntax, a number beyond
// double range, nesting deeper than `maxDepth`, a file that is not a regular file or is larger
// than `maxBytes`) is a LoadError with file and line; nothing the JSON library throws gets out.
class JsonDocument {
 public:
  static constexpr int kMaxDepth = 64;  // arrays and objects inside each other
  static constexpr size_t kMaxBytes = size_t{16} << 20;
  static std::optional<JsonDocument> Parse(const std::string& text, const std::string& file,
                                           LoadError* error, int maxDepth = kMaxDepth);
  static std::optional<JsonDocument> Load(const std::string& file, LoadError* error,
                                          size_t maxBytes = kMaxBytes, int maxDepth = kMaxDepth);
  // The line of the value at `pointer`, else of its nearest enclosing value. Found by reading the
  // text again, so no position is kept per value: meant for error messages.
  int LineOf(const std::string& pointer) const;
  nlohmann::json root;
  std::string file;

 private:
  std::string text_;
};

class AsyncLoad {
 public:
  float progress = 0;  // 0..1
  bool isDone = false;
  bool failed = false;
};

class SceneManager {
 public:
  using Builder = std::function<void(Engine&)>;
  explicit SceneManager(Engine& e);

  // Names by build index; from assets/scenes/build.json when present.
  void SetBuildList(std::vector<std::string> names);
  const std::vector<std::string>& buildList() const { return buildList_; }
  int BuildIndexOf(const std::string& name) const;
  // A scene made in code instead of a file (tests, tools).
  void RegisterBuilder(const std::string& name, Builder b);
  // True when a scene of this name can be asked for: made in code, or a plain name whose file
  // exists (it may still fail to load when the file is broken).
  bool Has(const std::string& name) const;

  // Takes effect at the scene-load step of this frame. A load that fails (here or async) logs the
  // error and ends the run with kSceneLoadFailedExitCode.
  static constexpr int kSceneLoadFailedExitCode = 3;
  void LoadScene(const std::string& name);
  void LoadScene(int buildIndex);
  // Parses over the next frames and switches when done.
  std::shared_ptr<AsyncLoad> LoadSceneAsync(const std::string& name);
  std::shared_ptr<AsyncLoad> LoadSceneAsync(int buildIndex);
  // Loads now, outside a frame (start-up, tests). False with the error logged when it fails.
  bool LoadNow(const std::string& name, LoadError* error = nullptr);

  Scene& active() { return *active_; }
  const std::string& lastError() const { return lastError_; }

  // Instantiates the objects of a scene document into the active scene; used by loads and tests.
  bool Instantiate(const JsonDocument& doc, LoadError* error);
  // A prefab from assets/prefabs/NAME.json under `parent` (or at the root). Null when it fails.
  GameObject* InstantiatePrefab(const std::string& name, GameObject* parent = nullptr,
                                LoadError* error = nullptr);
  // A copy of an object and its subtree; references inside the subtree point at the copies.
  GameObject* Clone(GameObject* original, GameObject* parent = nullptr);

  std::string ScenePath(const std::string& name) const;
  std::string PrefabPath(const std::string& name) const;

  // Engine step 8.
  void ApplyPending();

 private:
  struct Pending {
    std::string name;
    std::shared_ptr<AsyncLoad> async;
    std::optional<JsonDocument> doc;
    int stage = 0;
  };
  bool Switch(const std::string& name, const JsonDocument* doc, LoadError* error);
  void LoadFailed(const std::string& name, const LoadError& err);
  // The objects of a scene document (its "objects"), else of one object (a prefab file, `prefab`
  // its name), not yet awake. False with `error` set when any part of the document is wrong.
  bool BuildObjects(const JsonDocument& doc, bool sceneFile, const std::string& prefab,
                    GameObject* parent, std::vector<std::unique_ptr<GameObject>>& out,
                    LoadError* error);
  std::optional<std::string> Resolve(int buildIndex);

  Engine& engine_;
  std::vector<std::string> buildList_;
  std::map<std::string, Builder> builders_;
  std::unique_ptr<Scene> active_;
  std::optional<Pending> pending_;
  std::string lastError_;
};

}  // namespace wh
