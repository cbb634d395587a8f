// Timeline tracks as a scene gives them to a timeline player, played for a few frames.
#include "fuzz_support.h"
#include "platform/core/scene.h"

WH_FUZZ_TARGET(timeline) {
  auto engine = wh::fuzz::MakeEngine(wh::fuzz::RepoAssets());
  std::string text = R"({ "objects": [
      { "name": "Cam", "components": [ { "type": "Camera" } ] },
      { "name": "Label", "components": [ { "type": "Text" } ] },
      { "name": "Cut", "components": [ { "type": "TimelinePlayer", "playOnAwake": true,
        "tracks": )" +
                     wh::fuzz::Text(data, size) + "\n} ] } ] }";
  wh::LoadError err;
  auto doc = wh::JsonDocument::Parse(text, "fuzz.scene.json", &err);
  if (!doc || !engine->scenes().Instantiate(*doc, &err)) return 0;
  engine->RunFrames(4);
  return 0;
}
