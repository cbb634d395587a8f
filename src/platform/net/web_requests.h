#pragma once
// Web requests (GET) through libcurl's multi interface, driven once per frame at the end of the
// frame: a frame never waits for the network. Every transfer has a connect timeout, a total
// timeout, a low-speed limit, a byte cap counted while receiving and a redirect limit; only http
// and https are followed. file:// addresses are read from disk when the caller allows them.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace wh {

struct WebLimits {
  double connectSeconds = 5;
  double totalSeconds = 10;
  long lowSpeedBytes = 16;   // a transfer slower than this many bytes a second...
  long lowSpeedSeconds = 5;  // ...for this long is abandoned
  size_t maxBytes = 64 * 1024;
  long maxRedirects = 5;
  bool allowFile = false;  // file:// addresses (never followed from a redirect)
};

// The result of one request; complete from a later frame on.
struct WebReply {
  std::string url;
  bool done = false;
  bool ok = false;  // done with status 200 (or a file read) and within the cap
  long status = 0;
  std::string body;
  std::string error;  // when done and not ok: the address and what went wrong
};

class WebRequests : public EngineService {
 public:
  explicit WebRequests(Engine& e);
  ~WebRequests() override;
  // The current engine's service.
  static WebRequests& Get();
  // Before the services that wait on replies at the end of the frame.
  int order() const override { return -100; }

  std::shared_ptr<WebReply> Fetch(const std::string& url, const WebLimits& limits = {});
  size_t inFlight() const { return transfers_.size(); }

  void OnEndOfFrame() override;

  struct Transfer;

 private:
  Engine& engine_;
  void* multi_ = nullptr;
  std::vector<std::unique_ptr<Transfer>> transfers_;
};

// Reads a regular file of at most `maxBytes` (a FIFO, a device or a bigger file is refused).
bool ReadCappedFile(const std::string& path, size_t maxBytes, std::string* out, std::string* error);
// The path of a file:// address ("file:///a/b" and "file://localhost/a/b"), or empty.
std::string FilePathOf(const std::string& url);

}  // namespace wh
