#include "platform/core/preferences_store.h"

#include <sqlite3.h>

#include <cstdio>
#include <ctime>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace wh {

namespace {
// Values are stored with their kind: 0 int, 1 float, 2 string.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value)";

bool Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    Log::Errorf("preferences: {}: {}", sql, err ? err : "?");
    sqlite3_free(err);
    return false;
  }
  return true;
}
}  // namespace

PreferencesStore::PreferencesStore(const std::string& path) {
  if (path.empty()) return;
  if (Open(path)) return;
  // A damaged store is set aside (not deleted) and a fresh one started, so settings work again.
  std::string aside = path + ".corrupt-" + std::to_string(std::time(nullptr));
  if (std::rename(path.c_str(), aside.c_str()) == 0) {
    Log::Errorf("preferences: {} was damaged; moved to {} and started anew", path, aside);
    if (Open(path)) return;
  }
  Log::Errorf("preferences: cannot use {}; settings will not be kept", path);
}

bool PreferencesStore::Open(const std::string& path) {
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
    Log::Errorf("preferences: cannot open {}: {}", path,
                db_ ? sqlite3_errmsg(db_) : "out of memory");
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  sqlite3_busy_timeout(db_, 2000);
  if (!Exec(db_, "PRAGMA journal_mode=WAL") || !Exec(db_, "PRAGMA synchronous=NORMAL") ||
      !Exec(db_, kSchema)) {
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  LoadAll();
  return true;
}

PreferencesStore::~PreferencesStore() {
  Flush();
  if (db_) sqlite3_close(db_);
}

PreferencesStore& PreferencesStore::Get() {
  return Engine::current()->prefs();
}

void PreferencesStore::LoadAll() {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs", -1, &st, nullptr) != SQLITE_OK)
    return;
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::string key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    int kind = sqlite3_column_int(st, 1);
    if (kind == 0)
      values_[key] = sqlite3_column_int(st, 2);
    else if (kind == 1)
      values_[key] = static_cast<float>(sqlite3_column_double(st, 2));
    else {
      const unsigned char* t = sqlite3_column_text(st, 2);
      values_[key] = std::string(t ? reinterpret_cast<const char*>(t) : "");
    }
  }
  sqlite3_finalize(st);
}

std::optional<PreferencesStore::Value> PreferencesStore::Lookup(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

// A value read as another kind gives the default, as a key of the wrong kind is not there.
int PreferencesStore::GetInt(const std::string& key, int def) const {
  auto v = Lookup(key);
  return v && std::holds_alternative<int>(*v) ? std::get<int>(*v) : def;
}
float PreferencesStore::GetFloat(const std::string& key, float def) const {
  auto v = Lookup(key);
  return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : def;
}
std::string PreferencesStore::GetString(const std::string& key, const std::string& def) const {
  auto v = Lookup(key);
  return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : def;
}
void PreferencesStore::SetInt(const std::string& key, int v) {
  values_[key] = v;
  pending_[key] = {v};
}
void PreferencesStore::SetFloat(const std::string& key, float v) {
  values_[key] = v;
  pending_[key] = {v};
}
void PreferencesStore::SetString(const std::string& key, const std::string& v) {
  values_[key] = v;
  pending_[key] = {v};
}
bool PreferencesStore::HasKey(const std::string& key) const {
  return values_.count(key) > 0;
}
void PreferencesStore::DeleteKey(const std::string& key) {
  values_.erase(key);
  pending_[key] = {std::nullopt};
}
void PreferencesStore::DeleteAll() {
  values_.clear();
  pending_.clear();
  clearAll_ = true;
}

void PreferencesStore::Flush() {
  if (!db_ || (pending_.empty() && !clearAll_)) {
    pending_.clear();
    clearAll_ = false;
    return;
  }
  if (!Exec(db_, "BEGIN")) return;
  bool ok = true;
  if (clearAll_) ok = Exec(db_, "DELETE FROM prefs");
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* del = nullptr;
  ok = ok &&
       sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?, ?, ?)",
                          -1, &put, nullptr) == SQLITE_OK &&
       sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?", -1, &del, nullptr) == SQLITE_OK;
  for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) {
    const std::string& key = it->first;
    const auto& v = it->second.value;
    sqlite3_stmt* st = v ? put : del;
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    if (v) {
      if (auto* i = std::get_if<int>(&*v)) {
        sqlite3_bind_int(st, 2, 0);
        sqlite3_bind_int(st, 3, *i);
      } else if (auto* f = std::get_if<float>(&*v)) {
        sqlite3_bind_int(st, 2, 1);
        sqlite3_bind_double(st, 3, *f);
      } else {
        sqlite3_bind_int(st, 2, 2);
        sqlite3_bind_text(st, 3, std::get<std::string>(*v).c_str(), -1, SQLITE_TRANSIENT);
      }
    }
    ok = sqlite3_step(st) == SQLITE_DONE;
  }
  sqlite3_finalize(put);
  sqlite3_finalize(del);
  if (ok && Exec(db_, "COMMIT")) {
    pending_.clear();
    clearAll_ = false;
  } else {
    Log::Errorf("preferences: writing failed: {}; will retry next frame", sqlite3_errmsg(db_));
    Exec(db_, "ROLLBACK");
  }
}

}  // namespace wh
