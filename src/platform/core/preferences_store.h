#pragma once
// Persistent key/value preferences (int, float, string) on SQLite in the data folder. Writes of a
// frame are kept in memory and committed in one transaction at the end of the frame and on quit,
// so a crash loses at most the frame that was running.
//
// Only a truly damaged file is set aside (as <path>.corrupt-<time>) and a new one started, with
// every value of the run written to it. A store that is read-only is read and left as it is; one
// locked by another program is waited for at start and at quit, and retried at later frames; one
// that holds another program's table is left alone. Each of these is said once in the log.
#include <map>
#include <optional>
#include <string>
#include <variant>

struct sqlite3;

namespace wh {

class StateHasher;

class PreferencesStore {
 public:
  // Opens (or creates) the store at `path`; an empty path keeps everything in memory.
  // `lockWaitMs` is how long opening and the last save wait for another program's lock.
  explicit PreferencesStore(const std::string& path, int lockWaitMs = 2000);
  ~PreferencesStore();
  // The current engine's store.
  static PreferencesStore& Get();

  int GetInt(const std::string& key, int def = 0) const;
  float GetFloat(const std::string& key, float def = 0) const;
  std::string GetString(const std::string& key, const std::string& def = "") const;
  void SetInt(const std::string& key, int v);
  void SetFloat(const std::string& key, float v);
  void SetString(const std::string& key, const std::string& v);
  bool HasKey(const std::string& key) const;
  // Every key with its kind and value, in key order.
  void HashState(StateHasher& h) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();

  // Commits the pending writes in one transaction. Called by the engine at the end of a frame;
  // a store locked by another program makes them wait for a later frame.
  void Flush();
  // Changes are kept in the file.
  bool persistent() const { return db_ != nullptr && !readOnly_; }
  // The file is read but not written.
  bool readOnly() const { return db_ != nullptr && readOnly_; }
  // Writes not yet in the file.
  size_t pending() const { return pending_.size() + (clearAll_ ? 1 : 0); }

 private:
  using Value = std::variant<int, float, std::string>;
  struct Entry {
    std::optional<Value> value;  // empty: deleted
  };
  enum class Opened { Ok, Damaged, Failed };
  std::optional<Value> Lookup(const std::string& key) const;
  Opened Open(bool immutable = false);
  Opened LoadAll();
  void Close();
  bool SetAside();
  int Write();
  void Flush(bool last);

  std::string path_;
  int lockWaitMs_;
  sqlite3* db_ = nullptr;
  bool readOnly_ = false;
  bool busyReported_ = false, failReported_ = false;
  std::map<std::string, Value> values_;
  std::map<std::string, Entry> pending_;
  bool clearAll_ = false;
};

}  // namespace wh
