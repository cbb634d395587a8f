// A prefab file: instanced by name and from scene entries that override its fields, components
// and children, beside the real prefabs it may start from.
#include "fuzz_support.h"
#include "platform/core/scene.h"

WH_FUZZ_TARGET(prefab) {
  const std::string& assets = wh::fuzz::ScratchAssets();
  wh::fuzz::WriteFile(assets + "/prefabs/Fuzz.json", wh::fuzz::Text(data, size));
  auto engine = wh::fuzz::MakeEngine(assets);
  engine->scenes().InstantiatePrefab("Fuzz");
  static const char* scene = R"({ "objects": [
      { "prefab": "Fuzz" },
      { "prefab": "Fuzz", "name": "Over", "tag": "Player", "position": [1, 2, 3],
        "components": [ { "type": "BoxCollider", "size": [1, 1, 1] } ],
        "children": [ { "name": "Hinge", "position": [0, 1, 0] }, { "name": "Extra" } ] } ] })";
  wh::LoadError err;
  auto doc = wh::JsonDocument::Parse(scene, "fuzz.scene.json", &err);
  if (doc) engine->scenes().Instantiate(*doc, &err);
  return 0;
}
