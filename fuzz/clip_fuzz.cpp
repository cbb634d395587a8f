// An animation clip file: loaded by name through the animation system, then played on an object
// whose paths and fields the real clips use, for a few frames.
#include "fuzz_support.h"
#include "platform/animation/animation.h"
#include "platform/core/scene.h"

WH_FUZZ_TARGET(clip) {
  const std::string& assets = wh::fuzz::ScratchAssets();
  wh::fuzz::WriteFile(assets + "/animations/Fuzz.clip.json", wh::fuzz::Text(data, size));
  auto engine = wh::fuzz::MakeEngine(assets);
  static const char* scene = R"({ "objects": [ { "name": "Root", "components": [
      { "type": "Animation", "clips": ["Fuzz"], "clip": "Fuzz", "playAutomatically": true },
      { "type": "Image" } ],
      "children": [ { "name": "Body", "children": [ { "name": "Head" } ] },
                    { "name": "Camera", "components": [ { "type": "Text" } ] } ] } ] })";
  wh::LoadError err;
  auto doc = wh::JsonDocument::Parse(scene, "fuzz.scene.json", &err);
  if (!doc || !engine->scenes().Instantiate(*doc, &err)) return 0;
  engine->RunFrames(3);
  return 0;
}
