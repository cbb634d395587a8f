// The stored preferences as the game reads them back. Each line of the input is a row of the
// store's table, "key<TAB>kind<TAB>value", each field bound by its look: NULL, x'hex' (a blob),
// a whole number, a real number or else text. The rows go into prefs.db of a fresh data folder;
// the store opens it, the Hands room starts on it (tutorial flag, items, hints, the save's
// "LoadGame"), the player takes the objective panel's OK (the settings) and the objectives are
// shown. What the game applies must be in range: a
// master volume from 0 to 1, a look sensitivity within its slider's range.
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "actors/player_controller.h"
#include "fuzz_support.h"
#include "gameplay/game_controll.h"
#include "gameplay/game_controller.h"
#include "gameplay/show_objectives.h"
#include "platform/audio/audio_listener.h"
#include "platform/core/scene.h"
#include "platform/ui/slider.h"

namespace {

void Bind(sqlite3_stmt* st, int col, std::string_view v) {
  std::string s(v);
  if (s == "NULL") {
    sqlite3_bind_null(st, col);
    return;
  }
  if (s.size() >= 3 && (s[0] == 'x' || s[0] == 'X') && s[1] == '\'' && s.back() == '\'') {
    std::string blob;
    for (size_t i = 2; i + 2 < s.size(); i += 2)
      blob += static_cast<char>(std::strtol(s.substr(i, 2).c_str(), nullptr, 16));
    sqlite3_bind_blob(st, col, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    return;
  }
  if (!s.empty()) {
    char* end = nullptr;
    errno = 0;
    long long i = std::strtoll(s.c_str(), &end, 10);
    if (*end == '\0' && errno == 0) {
      sqlite3_bind_int64(st, col, i);
      return;
    }
    double d = std::strtod(s.c_str(), &end);
    if (*end == '\0') {
      sqlite3_bind_double(st, col, d);
      return;
    }
  }
  sqlite3_bind_text(st, col, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void WriteStore(const std::string& path, std::string_view rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    return;
  }
  sqlite3_exec(db,
               "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, "
               "value); BEGIN",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs VALUES (?, ?, ?)", -1, &st, nullptr);
  while (!rows.empty()) {
    size_t nl = rows.find('\n');
    std::string_view line = rows.substr(0, nl);
    rows = nl == std::string_view::npos ? std::string_view() : rows.substr(nl + 1);
    std::string_view field[3];
    for (int i = 0; i < 3; ++i) {
      size_t tab = i < 2 ? line.find('\t') : std::string_view::npos;
      field[i] = line.substr(0, tab);
      line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
    }
    for (int i = 0; i < 3; ++i) Bind(st, i + 1, field[i]);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

void Check(bool ok, const char* what, float v) {
  if (ok) return;
  std::fprintf(stderr, "%s out of range: %g\n", what, v);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  const std::string dir = wh::fuzz::Scratch() + "/data";
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  WriteStore(dir + "/prefs.db", std::string_view(reinterpret_cast<const char*>(data), size));

  wh::EngineOptions o;
  o.dataDir = dir;
  o.frameTime = 0.1f;
  wh::AudioListener::volume = 1;
  {
    wh::Engine engine(o);
    engine.scenes().LoadScene("Hands");
    engine.RunFrames(3);
    // The player's OK on the objective panel, which applies the stored settings, and the
    // objectives shown as they are after it.
    wh::GameController* registry = wh::GameController::Instance.get();
    if (registry && registry->ref_GameControll) registry->ref_GameControll->OkObjective();
    engine.RunFrames(2);
    if (registry && registry->ref_ShowObjectives) registry->ref_ShowObjectives->UpdateObjective();
    engine.RunFrames(1);
    float volume = wh::AudioListener::volume;
    Check(std::isfinite(volume) && volume >= 0 && volume <= 1, "volume", volume);
    if (registry && registry->ref_GameControll) {
      wh::GameControll& game = *registry->ref_GameControll;
      if (game.player && game.sensitivitySlider) {
        float s = game.player->mouseSensetivity;
        Check(std::isfinite(s) && s >= game.sensitivitySlider->minValue &&
                  s <= game.sensitivitySlider->maxValue,
              "sensitivity", s);
      }
    }
  }
  return 0;
}
