/*
 * Keeps three sets of values: defaults, the last successful fetch, and the active set, which
 * lookups consult before the defaults. A fetch queues a Request: Start reads a file at once or
 * begins a web transfer, and OnEndOfFrame later passes what is ready to Finish, which parses it,
 * activates it if asked and completes the task. Fetched values stay invisible to lookups until an
 * activation copies them. An activation that changes something is also written to disk, where the
 * next run's constructor picks it up.
 */
#include "services/remote_config_service.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/registry.h"
#include "platform/core/scene.h"
#include "platform/net/web_requests.h"

namespace wh {

struct RemoteConfigService::Request {
  std::shared_ptr<FetchTask> task;
  long frame = 0;  // completes only in a later frame
  bool activate = false;
  bool cached = false;              // answered from the last fetch
  std::shared_ptr<WebReply> reply;  // an address being fetched
  std::string body;
  bool done = false;  // the transfer ended; result below
  bool ok = false;
  std::string error;
};

namespace {

bool IsUrl(const std::string& s) {
  return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0;
}

// A document's value as the service keeps it; nested values stay as their JSON text.
ConfigValue ValueOf(const nlohmann::json& v) {
  if (v.is_boolean()) return v.get<bool>();
  // is_number is also true for integers, so this test must come first: 5 is kept as an integer and
  // 5.0 as a double. An integer too large for long long falls through and is kept as a double.
  if (v.is_number_integer() && detail::FitsInteger<long long>(v)) return v.get<long long>();
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) return v.get<std::string>();
  return v.dump();
}

nlohmann::json JsonOf(const ConfigValue& v) {
  return std::visit([](const auto& x) { return nlohmann::json(x); }, v);
}

std::string Lower(std::string s) {
  // std::tolower is undefined for negative values, which a plain char may hold, hence the cast to
  // unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

RemoteConfigService::RemoteConfigService(Engine& e) : engine_(e) {
  const std::string& dir = e.options().dataDir;
  // Without a data folder activePath_ stays empty, which turns SaveActive off, and the source must
  // come from SetSource.
  if (dir.empty()) return;
  activePath_ = (std::filesystem::path(dir) / "remote_active.json").string();
  LoadActive();
  std::string path = (std::filesystem::path(dir) / "remote.json").string();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  LoadError err;
  auto doc = JsonDocument::Load(path, &err);
  if (!doc || !doc->root.is_object()) {
    Log::Errorf("remote config: settings ignored: {}",
                doc ? path + ": expected an object" : err.ToString());
    return;
  }
  const auto& j = doc->root;
  if (j.contains("source") && j["source"].is_string()) source_ = j["source"].get<std::string>();
  // Out-of-range numbers are clamped, so 500 becomes 120; a value of another type leaves the
  // default in place.
  if (j.contains("timeoutSeconds") && j["timeoutSeconds"].is_number())
    timeoutSeconds = std::clamp(j["timeoutSeconds"].get<double>(), 0.1, 120.0);
  // A negative or fractional number is not unsigned and is ignored, while 4 is raised to 16.
  if (j.contains("maxBytes") && j["maxBytes"].is_number_unsigned())
    maxBytes = std::clamp<size_t>(j["maxBytes"].get<size_t>(), 16, 16 * 1024 * 1024);
}

RemoteConfigService::~RemoteConfigService() = default;

RemoteConfigService& RemoteConfigService::DefaultInstance() {
  return Engine::current()->service<RemoteConfigService>();
}

// Takes effect before it returns. Given keys overwrite earlier defaults, and keys not given keep
// theirs.
void RemoteConfigService::SetDefaultsAsync(const std::map<std::string, ConfigValue>& defaults) {
  for (auto& [k, v] : defaults) {
    defaults_[k] = v;
  }
}

std::optional<ConfigValue> RemoteConfigService::GetValue(const std::string& key) const {
  if (auto it = active_.find(key); it != active_.end()) return it->second;
  if (auto it = defaults_.find(key); it != defaults_.end()) return it->second;
  return std::nullopt;
}

bool RemoteConfigService::GetBool(const std::string& key) const {
  auto v = GetValue(key);
  if (!v) return false;
  if (auto* b = std::get_if<bool>(&*v)) return *b;
  if (auto* i = std::get_if<long long>(&*v)) return *i != 0;
  if (auto* d = std::get_if<double>(&*v)) return *d != 0;
  // The other three alternatives have been ruled out, so std::get cannot throw here. Text outside
  // the accepted words counts as false.
  std::string s = Lower(std::get<std::string>(*v));
  return s == "true" || s == "1" || s == "yes" || s == "on";
}

std::shared_ptr<FetchTask> RemoteConfigService::FetchAsync(double cacheExpirationSeconds) {
  auto r = std::make_unique<Request>();
  r->task = std::make_shared<FetchTask>();
  r->frame = engine_.frameCount();
  // A fetch made at 100 s is reused at 200 s under an expiry of 43200, since 100 is less. An
  // expiry of 0 never reuses, because no age is below 0, and a negative one is treated as 0.
  r->cached = haveFetched_ && lastFetch_ >= 0 &&
              engine_.realtime() - lastFetch_ < std::max(0.0, cacheExpirationSeconds);
  if (!r->cached) Start(*r);
  auto task = r->task;
  requests_.push_back(std::move(r));
  return task;
}

std::shared_ptr<FetchTask> RemoteConfigService::FetchAndActivateAsync() {
  auto task = FetchAsync(minimumFetchInterval);
  // back() is the request FetchAsync has just queued; nothing may be queued between the two lines.
  requests_.back()->activate = true;
  return task;
}

void RemoteConfigService::ActivateAsync() {
  // Before the first successful fetch of this run fetched_ is empty, and copying it would wipe the
  // values loaded from the last run.
  if (!haveFetched_) return;
  // The comparison must precede the copy; it spares a disk write when nothing changed. The whole
  // set is replaced, so a key missing from the new document falls back to its default.
  bool changed = active_ != fetched_;
  active_ = fetched_;
  if (changed) SaveActive();
}

void RemoteConfigService::SaveActive() {
  if (activePath_.empty()) return;
  nlohmann::json doc = nlohmann::json::object();
  for (auto& [k, v] : active_) doc[k] = JsonOf(v);
  std::string error;
  if (!WriteFileAtomic(activePath_, doc.dump(2) + "\n", &error))
    Log::Warningf("remote config: the activated values are not kept for the next run: {}", error);
}

// The values the last run activated. A damaged file is reported and left for the next
// activation to replace; until then the defaults apply.
void RemoteConfigService::LoadActive() {
  std::error_code ec;
  auto status = std::filesystem::status(activePath_, ec);
  // A missing file is the normal state before any activation, so it is not reported.
  if (ec || !std::filesystem::exists(status)) return;
  auto size = std::filesystem::is_regular_file(status) ? std::filesystem::file_size(activePath_, ec)
                                                       : std::uintmax_t(0);
  if (!std::filesystem::is_regular_file(status) || ec || size > maxBytes) {
    Log::Errorf("remote config: {}: not a regular file of at most {} bytes; using the defaults",
                activePath_, maxBytes);
    return;
  }
  LoadError err;
  auto doc = JsonDocument::Parse(ReadFile(activePath_), activePath_, &err);
  if (!doc || !doc->root.is_object()) {
    Log::Errorf("remote config: {}; using the defaults",
                doc ? activePath_ + ": expected an object of keys and values" : err.ToString());
    return;
  }
  for (auto it = doc->root.begin(); it != doc->root.end(); ++it)
    active_[it.key()] = ValueOf(it.value());
}

// Either settles the request at once (no source, or a file) or leaves r.reply for OnEndOfFrame to
// poll. Settled requests still wait in the queue for a later frame.
void RemoteConfigService::Start(Request& r) {
  if (source_.empty()) {
    r.done = true;
    r.error = "no remote configuration source is set";
    return;
  }
  if (!IsUrl(source_)) {
    std::string why;
    auto body = ReadFile(source_, maxBytes, &why);
    r.done = true;
    r.ok = body.has_value();
    if (body)
      r.body = std::move(*body);
    else
      r.error = "cannot read " + source_ + ": " + why;
    return;
  }
  WebLimits limits;
  limits.totalSeconds = timeoutSeconds;
  limits.maxBytes = maxBytes;
  r.reply = WebRequests::Get().Fetch(source_, limits);
}

bool RemoteConfigService::Parse(const std::string& body, const std::string& where,
                                std::string* error) {
  LoadError err;
  auto doc = JsonDocument::Parse(body, where, &err);
  if (!doc) {
    *error = err.ToString();
    return false;
  }
  if (!doc->root.is_object()) {
    *error = where + ": expected an object of keys and values";
    return false;
  }
  // Values are gathered aside and moved in only after the document has passed its checks, so a bad
  // one leaves fetched_ and lastFetch_ as they were.
  std::map<std::string, ConfigValue> values;
  for (auto it = doc->root.begin(); it != doc->root.end(); ++it)
    values[it.key()] = ValueOf(it.value());
  fetched_ = std::move(values);
  haveFetched_ = true;
  lastFetch_ = engine_.realtime();
  return true;
}

void RemoteConfigService::Finish(Request& r, bool ok, const std::string& body, std::string error) {
  // A reused result has no body to parse. When Parse fails it fills in error, and this branch logs
  // it, so the failure is reported once.
  if (ok && !r.cached && !Parse(body, source_, &error)) {
    ok = false;
    Log::Errorf("remote config: {}; keeping the current values", error);
  } else if (!ok && source_.empty()) {
    Log::Infof("remote config: {}; using the defaults", error);
  } else if (!ok) {
    Log::Warningf("remote config: fetch failed, keeping the current values: {}", error);
  }
  // Activation comes before isCompleted is set, so code waiting on the task reads the new values
  // as soon as it sees completion.
  if (ok && r.activate) ActivateAsync();
  r.task->success = ok;
  r.task->fromCache = r.cached;
  r.task->error = std::move(error);
  r.task->isCompleted = true;
}

void RemoteConfigService::OnEndOfFrame() {
  if (requests_.empty()) return;
  for (auto& r : requests_)
    if (r->reply && r->reply->done && !r->done) {
      r->done = true;
      r->ok = r->reply->ok;
      r->body = std::move(r->reply->body);
      r->error = r->reply->error;
    }
  long now = engine_.frameCount();
  // Finish in request order; a request finishes no earlier than the frame after it was made.
  std::vector<std::unique_ptr<Request>> finished;
  // A request made in frame 10 is passed over at the end of frame 10 and can finish from frame 11
  // on. The order holds among those ready in the same frame; a slow transfer does not hold back
  // later requests.
  std::erase_if(requests_, [&](std::unique_ptr<Request>& r) {
    if (r->frame >= now || !(r->cached || r->done)) return false;
    finished.push_back(std::move(r));
    return true;
  });
  // A reused request never had its ok flag set, so cached has to count as success here.
  for (auto& r : finished) Finish(*r, r->cached || r->ok, r->body, r->error);
}

}  // namespace wh
