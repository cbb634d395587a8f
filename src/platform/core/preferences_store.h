#pragma once
// Persistent key/value preferences (int, float, string) on SQLite in the data folder. Writes of a
// frame are kept in memory and committed in one transaction at the end of the frame and on quit,
// so a crash loses at most the frame that was running.
#include <map>
#include <optional>
#include <string>
#include <variant>

struct sqlite3;

namespace wh {

class PreferencesStore {
 public:
  // Opens (or creates) the store at `path`; an empty path keeps everything in memory.
  explicit PreferencesStore(const std::string& path);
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
  void DeleteKey(const std::string& key);
  void DeleteAll();

  // Commits the pending writes in one transaction. Called by the engine at the end of a frame.
  void Flush();
  bool persistent() const { return db_ != nullptr; }

 private:
  using Value = std::variant<int, float, std::string>;
  struct Entry {
    std::optional<Value> value;  // empty: deleted
  };
  std::optional<Value> Lookup(const std::string& key) const;
  bool Open(const std::string& path);
  void LoadAll();

  sqlite3* db_ = nullptr;
  std::map<std::string, Value> values_;
  std::map<std::string, Entry> pending_;
  bool clearAll_ = false;
};

}  // namespace wh
