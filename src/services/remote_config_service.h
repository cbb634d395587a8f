#pragma once
// Remote configuration: default values, values fetched from a JSON document (a file or an
// http(s) address) and the active set the game reads. Fetches complete in a later frame; the
// address is fetched through the platform's web requests, never blocking a frame.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/engine.h"

namespace wh {

using ConfigValue = std::variant<bool, long long, double, std::string>;

// The pending result of a fetch.
struct FetchTask {
  bool isCompleted = false;
  bool success = false;
  bool fromCache = false;
  std::string error;
};

class RemoteConfigService : public EngineService {
 public:
  explicit RemoteConfigService(Engine& e);
  ~RemoteConfigService() override;
  // The current engine's service.
  static RemoteConfigService& DefaultInstance();

  // Where fetches read from: a file path, or an http:// or https:// address. By default the
  // "source" of remote_config.json in the data folder (see LoadSettings).
  void SetSource(std::string source) { source_ = std::move(source); }
  const std::string& source() const { return source_; }
  double timeoutSeconds = 10;
  size_t maxBytes = 64 * 1024;

  void SetDefaultsAsync(const std::map<std::string, ConfigValue>& defaults);
  // The active value of `key` as a boolean: true, a non-zero number, or "true"/"1"/"yes"/"on".
  bool GetBool(const std::string& key) const;
  std::optional<ConfigValue> GetValue(const std::string& key) const;

  // Fetches unless the last successful fetch is younger than `cacheExpirationSeconds`.
  std::shared_ptr<FetchTask> FetchAsync(double cacheExpirationSeconds);
  // Makes the fetched values active. They are kept in the data folder (remote_active.json), so
  // that the next run starts with what this one activated, as a phone keeps them on the device.
  void ActivateAsync();
  // A fetch (values younger than minimumFetchInterval are reused) followed by activation.
  std::shared_ptr<FetchTask> FetchAndActivateAsync();
  double minimumFetchInterval = 12 * 3600;

  void OnEndOfFrame() override;

  struct Request;

 private:
  void Start(Request& r);
  void Finish(Request& r, bool ok, const std::string& body, std::string error);
  bool Parse(const std::string& body, const std::string& where, std::string* error);
  void LoadActive();
  void SaveActive();

  Engine& engine_;
  std::string source_;
  std::string activePath_;  // empty without a data folder: nothing is kept
  std::map<std::string, ConfigValue> defaults_, fetched_, active_;
  bool haveFetched_ = false;
  double lastFetch_ = -1;  // real time of the last successful fetch
  std::vector<std::unique_ptr<Request>> requests_;
};

}  // namespace wh
