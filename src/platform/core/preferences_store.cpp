/*
 * Keeps settings in memory and carries changes over to an SQLite table. Open fills values_, which
 * answers all reads, while setters and deletes change values_ at once and note the change in
 * pending_ or clearAll_. Flush writes what is noted in one transaction, and notes are kept for the
 * next Flush when the file is locked or a write fails for a passing reason. A damaged file is
 * moved aside and replaced. When no file can be used, the settings still work for the run but are
 * not kept.
 */
#include "platform/core/preferences_store.h"

#include <sqlite3.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <set>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/sqlite_store.h"
#include "platform/core/state_hash.h"

namespace wh {

using sqlite_store::IsDamage;
using sqlite_store::IsLocked;
using sqlite_store::IsReadOnly;

namespace {
// Values are stored with their kind: 0 int, 1 float, 2 string.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value)";

// Not an SQLite code: another program's lock kept the table from being made.
constexpr int kNoTableYet = -1;

int Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// A file path as an SQLite URI: the characters that mean something in one are escaped.
std::string Uri(const std::string& path) {
  std::string out = "file:";
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#')
      out += fmt::format("%{:02x}", static_cast<unsigned char>(c));
    else
      out += c;
  }
  return out;
}
}  // namespace

PreferencesStore::PreferencesStore(const std::string& path, int lockWaitMs)
    : path_(path), lockWaitMs_(lockWaitMs) {
  // With an empty path no file is opened; the settings live in memory only.
  if (path.empty()) return;
  // Only damage leads to a new file. A locked, unreadable or foreign file is left where it is, and
  // Open has already logged why.
  if (Open() != Opened::Damaged) return;
  if (SetAside() && Open() == Opened::Ok) return;
  Close();
  Log::Errorf("preferences: cannot use {}; settings will not be kept", path);
}

PreferencesStore::~PreferencesStore() {
  // The last flush may wait for a lock, since no later one can try again. It must come before
  // Close, which drops the handle it writes through.
  Flush(/*last=*/true);
  Close();
}

PreferencesStore& PreferencesStore::Get() {
  return Engine::current()->prefs();
}

void PreferencesStore::Close() {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

// Starts from empty values_, so a caller that wants to keep them must copy them first. It calls
// itself once with immutable set when the normal way fails on a file or folder that cannot be
// written.
PreferencesStore::Opened PreferencesStore::Open(bool immutable) {
  values_.clear();
  readOnly_ = false;
  // A folder that cannot be written holds no index for a write-ahead log, so the file is then
  // read as one nobody changes.
  std::string name = immutable ? Uri(path_) + "?immutable=1" : path_;
  int flags = immutable ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI
                        : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails. It holds the message and must
    // still be closed.
    std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    Close();
    if (IsDamage(rc)) return Opened::Damaged;
    Log::Errorf("preferences: cannot open {}: {}; settings will not be kept", path_, why);
    return Opened::Failed;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, lockWaitMs_);
  // SQLite may fall back to read-only access although writing was asked for, so the handle is
  // asked what it got.
  readOnly_ = sqlite3_db_readonly(db_, "main") == 1;

  // Why a statement failed decides what becomes of the store.
  auto trouble = [&](int code) {
    // The message belongs to the handle, so it is copied before Close.
    std::string why = sqlite3_errmsg(db_);
    Close();
    if (IsDamage(code)) return Opened::Damaged;
    // The low byte of an extended result code is the basic code. Testing immutable first limits
    // this to one retry.
    if (!immutable && (IsReadOnly(code) || (code & 0xff) == SQLITE_CANTOPEN)) return Open(true);
    if (IsLocked(code) || code == kNoTableYet)
      Log::Errorf(
          "preferences: {} is locked by another program (another copy of the game?) for over "
          "{} ms; this run starts from the defaults and keeps no changes",
          path_, lockWaitMs_);
    else
      Log::Errorf("preferences: cannot read {}: {}; settings will not be kept", path_, why);
    return Opened::Failed;
  };

  bool locked = false;
  if (!readOnly_) {
    // Under another program's lock the journal mode stays as it is; the store works in either.
    rc = Exec(db_, "PRAGMA journal_mode=WAL");
    if (rc == SQLITE_OK) rc = Exec(db_, "PRAGMA synchronous=NORMAL");
    // Tried even when the journal mode met a lock: if the table already exists, this may succeed
    // and the store is usable. If it is locked too, reading goes on and the table check below
    // decides.
    if (rc == SQLITE_OK || IsLocked(rc)) rc = Exec(db_, kSchema);
    locked = IsLocked(rc);
    if (IsReadOnly(rc))
      readOnly_ = true;
    else if (rc != SQLITE_OK && !locked)
      return trouble(rc);
  }

  // Our table, or none at all in a store that is only read; any other is another program's.
  sqlite3_stmt* st = nullptr;
  std::set<std::string> columns;
  bool keyIsPrimary = false;
  // Each row describes one column: field 1 is its name and field 5 its place in the primary key, 0
  // if it has none. A missing table gives no rows.
  rc = sqlite3_prepare_v2(db_, "PRAGMA table_info(prefs)", -1, &st, nullptr);
  while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    const unsigned char* n = sqlite3_column_text(st, 1);
    std::string column = n ? reinterpret_cast<const char*>(n) : "";
    columns.insert(column);
    if (column == "key" && sqlite3_column_int(st, 5) == 1) keyIsPrimary = true;
    // Set back to OK so that the loop condition lets the next step run; a full pass ends with
    // SQLITE_DONE, anything else is an error.
    rc = SQLITE_OK;
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return trouble(rc);
  if (columns.empty() && locked) return trouble(kNoTableYet);
  if (columns.empty() && readOnly_) {
    Log::Warningf("preferences: {} is read-only and holds no settings; changes are not kept",
                  path_);
    // The store counts as opened with no values, so getters return their defaults and Flush drops
    // changes.
    return Opened::Ok;
  }
  // The columns must match exactly, so a table with an extra one is refused as well. The primary
  // key matters because INSERT OR REPLACE relies on it to keep one row per key.
  if (columns != std::set<std::string>{"key", "kind", "value"} || !keyIsPrimary) {
    Close();
    Log::Errorf(
        "preferences: {} holds another program's table 'prefs'; it is left as it is and settings "
        "will not be kept",
        path_);
    return Opened::Failed;
  }

  rc = sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs", -1, &st, nullptr);
  int skipped = 0;
  while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    // Done before the checks below, as their continue goes straight back to the loop condition,
    // which needs OK.
    rc = SQLITE_OK;
    const char* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    if (!k) {
      ++skipped;
      continue;
    }
    std::string key(k, static_cast<size_t>(sqlite3_column_bytes(st, 0)));
    int kind = sqlite3_column_int(st, 1);
    if (kind == 0) {
      values_[key] = sqlite3_column_int(st, 2);
    } else if (kind == 1) {
      double d = sqlite3_column_double(st, 2);
      // Checked as a double, because converting a value beyond the float range is undefined.
      if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) {
        ++skipped;  // no float the game could use
        continue;
      }
      values_[key] = static_cast<float>(d);
    } else {
      // Kinds other than 0 and 1 are read as text. The byte count keeps zero bytes inside the
      // string.
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
      values_[key] =
          t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(st, 2))) : std::string();
    }
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return trouble(rc);
  if (skipped)
    Log::Warningf("preferences: {}: skipped {} rows without a key or with a number out of range",
                  path_, skipped);
  if (readOnly_)
    Log::Warningf("preferences: {} is read-only; settings are read from it, changes are not kept",
                  path_);
  // Frames never wait: a store another program holds is tried again at the next frame.
  sqlite3_busy_timeout(db_, 0);
  return Opened::Ok;
}

bool PreferencesStore::SetAside() {
  // The handle is closed first, so that SQLite no longer has the file open while it is moved.
  Close();
  std::string aside = sqlite_store::SetAside(path_);
  if (aside.empty()) {
    Log::Errorf("preferences: {} is damaged and cannot be moved aside: {}", path_,
                std::strerror(errno));
    return false;
  }
  Log::Errorf("preferences: {} was damaged; moved to {} and started anew", path_, aside);
  return true;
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
// The new value can be read at once, while the file gets it at the next Flush. Notes are kept per
// key, so setting 3 and then 5 before a flush writes one row with 5.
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
void PreferencesStore::HashState(StateHasher& h) const {
  for (auto& [key, v] : values_) {
    // The kind goes into the hash too, so that int 1 and float 1 differ.
    h.Add(key).Add(static_cast<int>(v.index()));
    std::visit([&](auto& x) { h.Add(x); }, v);
  }
}
void PreferencesStore::DeleteKey(const std::string& key) {
  values_.erase(key);
  // An empty value marks a row to delete. It replaces an earlier unsaved write of the key, which
  // would otherwise bring it back.
  pending_[key] = {std::nullopt};
}
void PreferencesStore::DeleteAll() {
  values_.clear();
  // Earlier changes no longer matter. Later ones are noted afresh and written after the table is
  // emptied, so DeleteAll followed by SetInt leaves just that one key.
  pending_.clear();
  clearAll_ = true;
}

// One transaction of the pending writes; the SQLite result code.
int PreferencesStore::Write() {
  // Takes the write lock at the start, so another program's lock shows here, before any row is
  // touched.
  int rc = Exec(db_, "BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return rc;
  if (clearAll_) rc = Exec(db_, "DELETE FROM prefs");
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* del = nullptr;
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?, ?, ?)",
                            -1, &put, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?", -1, &del, nullptr);
  for (auto it = pending_.begin(); rc == SQLITE_OK && it != pending_.end(); ++it) {
    const std::string& key = it->first;
    const auto& v = it->second.value;
    sqlite3_stmt* st = v ? put : del;
    // A statement that has been stepped must be reset before it takes new values.
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (v) {
      if (auto* i = std::get_if<int>(&*v)) {
        sqlite3_bind_int(st, 2, 0);
        sqlite3_bind_int(st, 3, *i);
      } else if (auto* f = std::get_if<float>(&*v)) {
        sqlite3_bind_int(st, 2, 1);
        sqlite3_bind_double(st, 3, *f);
      } else {
        const std::string& s = std::get<std::string>(*v);
        sqlite3_bind_int(st, 2, 2);
        sqlite3_bind_text(st, 3, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      }
    }
    rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  // Both statements are finalized before the commit, on the failure path too; a null one is
  // ignored.
  sqlite3_finalize(put);
  sqlite3_finalize(del);
  if (rc == SQLITE_OK) rc = Exec(db_, "COMMIT");
  // A commit refused by a lock leaves the transaction open, and the next BEGIN would then fail.
  // The first error is what is returned, not the rollback's result.
  if (rc != SQLITE_OK) Exec(db_, "ROLLBACK");
  return rc;
}

void PreferencesStore::Flush() {
  Flush(/*last=*/false);
}

void PreferencesStore::Flush(bool last) {
  if (pending_.empty() && !clearAll_) return;
  // Nothing can be written, so the notes are dropped to keep them from piling up; values_ still
  // has the changes for this run.
  if (!db_ || readOnly_) {
    pending_.clear();
    clearAll_ = false;
    return;
  }
  // Open left the wait at 0 for the sake of frames; at shutdown a short wait is worth it.
  if (last) sqlite3_busy_timeout(db_, lockWaitMs_);
  int rc = Write();
  if (rc == SQLITE_OK) {
    if (busyReported_ || failReported_) Log::Infof("preferences: {} is saved again", path_);
    busyReported_ = failReported_ = false;
    pending_.clear();
    clearAll_ = false;
    return;
  }
  if (IsDamage(rc)) {
    // Everything of this run goes into the new store, so nothing the player set is lost.
    auto keep = values_;
    if (SetAside() && Open() == Opened::Ok) {
      values_ = keep;
      pending_.clear();
      clearAll_ = false;
      // The new file has no rows, so every value must be written again, not just the latest
      // changes. Deleted keys are already absent from the copy.
      for (auto& [k, v] : values_) pending_[k] = {v};
      if (Write() == SQLITE_OK) {
        pending_.clear();
        return;
      }
    }
    // Reached when the new file cannot be made, opened or filled. Without a handle, later flushes
    // drop their changes, while the getters go on answering from the copy.
    Close();
    values_ = std::move(keep);
    pending_.clear();
    clearAll_ = false;
    Log::Errorf("preferences: cannot use {}; settings will not be kept", path_);
    return;
  }
  if (IsReadOnly(rc)) {
    readOnly_ = true;
    pending_.clear();
    clearAll_ = false;
    Log::Warningf("preferences: {} has become read-only; changes are not kept", path_);
    return;
  }
  // From here on pending_ and clearAll_ stay as they are, so the next Flush tries the same changes
  // together with newer ones.
  if (last) {
    Log::Errorf("preferences: the last changes could not be saved to {}: {}", path_,
                sqlite3_errmsg(db_));
  } else if (IsLocked(rc)) {
    // Flush may run at every frame, so the warning is given once per spell of trouble; a
    // successful write clears the flag.
    if (!busyReported_)
      Log::Warningf("preferences: {} is locked by another program; changes wait until it is free",
                    path_);
    busyReported_ = true;
  } else {
    if (!failReported_)
      Log::Errorf("preferences: writing {} failed: {}; will retry", path_, sqlite3_errmsg(db_));
    failReported_ = true;
  }
}

}  // namespace wh
