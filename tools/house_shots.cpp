// house-shots: a picture of every room of the house, as the player would see it standing there
// with the torch lit, drawn offscreen after the wake-up.
//   house-shots [--out DIR] [--size WxH] [--torch on|off] [--quality low|medium|high]
//               [--only NAME] [--frame N]
// Writes DIR/<room>.png (default /tmp/house-shots); --only draws the one view of that name,
// --frame waits N more frames first (a flickering lamp at another moment). Exit code 1 when a
// picture cannot be drawn.
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/animation/timeline_player.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/preferences_store.h"
#include "platform/core/scene.h"
#include "platform/render/renderer.h"
#include "platform/render/windowed.h"
#include "platform/ui/button.h"

namespace {

struct View {
  const char* name;
  float x, y, z, yaw, pitch;  // y: the floor the player stands on
};

// One or two views per room, from a doorway or a corner, looking in.
const View kViews[] = {
    {"bedroom", 4.6f, 3, 5.0f, 235, 10},
    {"bedroom_door", 1.2f, 3, 1.0f, 45, 5},
    {"kids_room", 9.6f, 3, 5.2f, 225, 12},
    {"loft", 15.2f, 3, 5.4f, 235, 8},
    {"corridor_up", 1.9f, 3, 7.0f, 90, 5},
    {"corridor_up_east", 14.4f, 3, 7.0f, 270, 5},
    {"store_room", 3.0f, 3, 8.8f, 0, 0},
    {"landing", 9.4f, 3, 9.0f, 240, 20},
    {"guest_room", 12.0f, 3, 9.0f, 60, 8},
    {"guest_room_arch", 13.4f, 3, 10.6f, 250, 8},  // the arch to the landing
    {"hall", 8.0f, 0, 5.2f, 180, 5},
    {"front_door", 8.0f, 0, 2.5f, 180, 10},
    {"living_room", 5.2f, 0, 4.6f, 235, 10},
    {"kitchen", 10.8f, 0, 4.8f, 125, 10},
    {"corridor", 14.4f, 0, 7.0f, 270, 5},
    {"corridor_east", 9.0f, 0, 7.0f, 90, 5},
    {"corridor_wall", 0.6f, 0, 6.5f, 72, 0},  // the torch along a wall at a shallow angle
    {"library", 3.0f, 0, 8.8f, 20, 10},
    {"stairs", 6.9f, 0, 7.0f, 0, -15},
    {"bathroom", 11.2f, 0, 8.6f, 0, 15},
    {"utility", 13.0f, 0, 8.6f, 40, 25},
    {"cellar", 15.0f, -3, 14.4f, 250, 10},
    {"cellar_cage", 13.2f, -3, 10.2f, 225, 25},
    {"porch", 8.0f, 0, -7.0f, 0, 0},
};

}  // namespace

int main(int argc, char** argv) {
  std::string out = "/tmp/house-shots";
  int w = 1280, h = 720;
  bool torch = true;
  std::optional<wh::Quality> quality;
  std::string only;
  int wait = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i], v = argv[i + 1];
    if (a == "--out")
      out = v;
    else if (a == "--size")
      std::sscanf(v.c_str(), "%dx%d", &w, &h);
    else if (a == "--torch")
      torch = v != "off";
    else if (a == "--only")
      only = v;
    else if (a == "--frame")
      wait = std::max(0, std::atoi(v.c_str()));
    else if (a == "--quality" && wh::ParseQuality(v))
      quality = wh::ParseQuality(v);
    else {
      fmt::print(stderr, "house-shots: unknown option '{}'\n", a);
      return 2;
    }
  }
  std::filesystem::create_directories(out);
  std::string data = out + "/data";
  std::filesystem::create_directories(data);
  wh::EngineOptions eo;
  eo.dataDir = data;
  eo.headless = true;
  wh::Engine engine(eo);
  // A game after the first: no tutorial panels over the rooms.
  engine.prefs().SetString("TutorialPlayed", "true");
  wh::LoadError err;
  if (!engine.scenes().LoadNow("House", &err)) {
    fmt::print(stderr, "house-shots: {}\n", err.ToString());
    return 1;
  }
  if (quality) engine.service<wh::Renderer>().SetQuality(*quality, false);
  for (int f = 0; f < 60 * 9; ++f) engine.Frame();  // the wake-up
  // Its cutscene skipped and the objective's panel closed (OK shows once its text is typed), so
  // that the pictures are the player's view.
  for (wh::TimelinePlayer* t : engine.FindObjectsOfType<wh::TimelinePlayer>())
    if (t->isPlaying()) t->Skip();
  for (int f = 0; f < 60 * 20; ++f) {
    engine.Frame();
    wh::GameObject* ok = engine.Find("HUD/MainObjectivePanel/Frame/OK");
    if (ok && ok->activeInHierarchy()) {
      if (auto* b = ok->GetComponent<wh::Button>()) b->Press();
      break;
    }
  }
  for (int f = 0; f < 60 * 9 + wait; ++f) engine.Frame();  // the days screen, the wake-up
  wh::GameObject* player = engine.Find("Player");
  wh::GameObject* camera = engine.Find("Player/Camera");
  wh::GameObject* enemy = engine.Find("Enemy");
  wh::GameObject* lamp = engine.Find("Player/Camera/Eye/Torch");
  if (!player || !camera) {
    fmt::print(stderr, "house-shots: the house has no player\n");
    return 1;
  }
  if (lamp) lamp->SetActive(torch);
  int failed = 0;
  for (const View& v : kViews) {
    if (!only.empty() && only != v.name) continue;
    // Out of her way: she would walk into the pictures.
    if (enemy) enemy->SetActive(false);
    player->transform.SetPosition({v.x, v.y + 1.0f, v.z});
    player->transform.SetEulerAngles({0, v.yaw, 0});
    camera->transform.SetLocalEulerAngles({v.pitch, 0, 0});
    for (int f = 0; f < 3; ++f) engine.Frame();
    player->transform.SetPosition({v.x, v.y + 1.0f, v.z});
    std::string file = fmt::format("{}/{}.png", out, v.name);
    if (!wh::WriteOffscreenScreenshot(engine, file, w, h))
      ++failed;
    else
      fmt::print("{}\n", file);
  }
  return failed ? 1 : 0;
}
