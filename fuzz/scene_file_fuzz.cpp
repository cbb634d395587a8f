// A scene file loaded as the game loads one: parsed, built through the component registry's
// codecs and the prefab merge (against the real prefabs), references resolved, objects woken.
#include "fuzz_support.h"
#include "platform/core/scene.h"

WH_FUZZ_TARGET(scene_file) {
  auto engine = wh::fuzz::MakeEngine(wh::fuzz::RepoAssets());
  wh::LoadError err;
  auto doc = wh::JsonDocument::Parse(wh::fuzz::Text(data, size), "fuzz.scene.json", &err);
  if (!doc) return 0;
  if (!engine->scenes().Instantiate(*doc, &err)) (void)err.ToString();
  return 0;
}
