/*
 * Fetches http and https addresses through libcurl, and local files by reading them on the spot.
 * Fetch returns a shared reply at once; OnEndOfFrame drives the transfers, fills in the results
 * and sets `done`. Refused requests and file reads take the same route through transfers_, so a
 * caller waits for `done` in each case and then looks at `ok` and `error`. curl keeps raw pointers
 * to each Transfer, which is why they live on the heap and stay in the list until they have ended.
 */
#include "platform/net/web_requests.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace wh {

struct WebRequests::Transfer {
  std::shared_ptr<WebReply> reply;
  long frame = 0;  // completes only in a later frame
  // Null for files, for refused requests and once the transfer has ended; the destructor goes by
  // this.
  CURL* easy = nullptr;
  size_t cap = 0;
  bool tooBig = false;
  bool ended = false;  // the reply is filled; it is marked done at the end of a later frame
};

namespace {

// Returning fewer bytes than were offered makes curl abort the transfer, and tooBig records why.
// With a cap of 1000 and 900 stored, a piece of 200 is refused whole, while one of 100 still fits.
size_t OnBody(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<WebRequests::Transfer*>(user);
  size_t bytes = size * n;
  // The size option alone is not trusted: count what actually arrives.
  if (t->reply->body.size() + bytes > t->cap) {
    t->tooBig = true;
    return 0;
  }
  t->reply->body.append(data, bytes);
  return bytes;
}

bool StartsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

}  // namespace

std::string FilePathOf(const std::string& url) {
  if (StartsWith(url, "file:///")) return url.substr(7);
  if (StartsWith(url, "file://localhost/")) return url.substr(16);
  return {};
}

bool ReadCappedFile(const std::string& path, size_t maxBytes, std::string* out,
                    std::string* error) {
  // Opened without blocking, so a FIFO cannot hang the caller; the type and size are then taken
  // from the open descriptor, not from the path again.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = path + ": cannot open";
    return false;
  }
  struct stat st {};
  bool ok = false;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = path + ": not a regular file";
  } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    *error = path + ": larger than " + std::to_string(maxBytes) + " bytes";
  } else {
    // The size is fixed here, so a file that grows meanwhile cannot push the result over the cap;
    // for one that shrinks, the unread rest is cut off after the loop.
    out->assign(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    while (got < out->size()) {
      ssize_t n = ::read(fd, out->data() + got, out->size() - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    out->resize(got);
    ok = true;
  }
  ::close(fd);
  return ok;
}

WebRequests::WebRequests(Engine& e) : engine_(e) {}

WebRequests::~WebRequests() {
  // Each easy handle leaves the multi handle before it is freed, and the multi handle goes last.
  // Replies still held by callers are not marked done.
  for (auto& t : transfers_)
    if (t->easy) {
      curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
      curl_easy_cleanup(t->easy);
    }
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

WebRequests& WebRequests::Get() {
  return Engine::current()->service<WebRequests>();
}

std::shared_ptr<WebReply> WebRequests::Fetch(const std::string& url, const WebLimits& limits) {
  auto t = std::make_unique<Transfer>();
  t->reply = std::make_shared<WebReply>();
  t->reply->url = url;
  t->frame = engine_.frameCount();
  t->cap = limits.maxBytes;
  // A second owner, needed because `t` is moved into the list before the reply is returned.
  auto reply = t->reply;
  auto fail = [&](std::string why) {
    t->ended = true;
    reply->error = url + ": " + std::move(why);
  };
  if (StartsWith(url, "file:")) {
    std::string path = FilePathOf(url);
    if (!limits.allowFile)
      fail("file addresses are not allowed here");
    else if (path.empty())
      fail("not a local file address");
    else
      reply->ok = ReadCappedFile(path, limits.maxBytes, &reply->body, &reply->error);
    t->ended = true;
  } else if (!StartsWith(url, "http://") && !StartsWith(url, "https://")) {
    fail("only http, https and file addresses are fetched");
  } else {
    // Made with the first HTTP request and then shared by all transfers.
    if (!multi_) multi_ = curl_multi_init();
    t->easy = curl_easy_init();
    if (!multi_ || !t->easy) {
      if (t->easy) curl_easy_cleanup(t->easy);
      // Keeps the destructor from freeing the handle a second time.
      t->easy = nullptr;
      fail("cannot start an HTTP transfer");
    } else {
      CURL* c = t->easy;
      curl_easy_setopt(c, CURLOPT_URL, url.c_str());
      curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
      // Redirects are held to the same two protocols, so a server cannot send the transfer on to a
      // file address.
      curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, limits.maxRedirects > 0 ? 1L : 0L);
      curl_easy_setopt(c, CURLOPT_MAXREDIRS, limits.maxRedirects);
      // Keeps curl from using signals for its timeouts, which matters in a program with threads.
      curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalSeconds * 1000));
      // Connecting never gets more than the total: limits of 10 and 5 seconds give 5000 ms.
      curl_easy_setopt(
          c, CURLOPT_CONNECTTIMEOUT_MS,
          static_cast<long>(std::min(limits.connectSeconds, limits.totalSeconds) * 1000));
      curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytes);
      curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
      curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
      curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnBody);
      curl_easy_setopt(c, CURLOPT_WRITEDATA, t.get());
      // Lets OnEndOfFrame find the Transfer again from the finished handle.
      curl_easy_setopt(c, CURLOPT_PRIVATE, t.get());
      curl_easy_setopt(c, CURLOPT_USERAGENT, "wakehouse");
      curl_multi_add_handle(static_cast<CURLM*>(multi_), c);
    }
  }
  if (t->ended && !reply->ok) reply->body.clear();
  transfers_.push_back(std::move(t));
  return reply;
}

void WebRequests::OnEndOfFrame() {
  if (transfers_.empty()) return;
  if (multi_) {
    auto* m = static_cast<CURLM*>(multi_);
    int running = 0;
    // Does what can be done now and returns without waiting for the network.
    curl_multi_perform(m, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
      WebReply& r = *t->reply;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &r.status);
      CURLcode rc = msg->data.result;
      // Only 200 counts as success, so even a 204 ends as an error naming its status.
      r.ok = rc == CURLE_OK && r.status == 200;
      // Tested before the general case because the abort from OnBody arrives as a plain write
      // error.
      if (t->tooBig || rc == CURLE_FILESIZE_EXCEEDED)
        r.error = r.url + ": reply larger than " + std::to_string(t->cap) + " bytes";
      else if (rc != CURLE_OK)
        r.error = r.url + ": " + curl_easy_strerror(rc);
      else if (r.status != 200)
        r.error = r.url + ": HTTP status " + std::to_string(r.status);
      if (!r.ok) r.body.clear();
      curl_multi_remove_handle(m, msg->easy_handle);
      curl_easy_cleanup(msg->easy_handle);
      t->easy = nullptr;
      t->ended = true;
    }
  }
  long now = engine_.frameCount();
  // A reply completes no earlier than the frame after its request.
  std::erase_if(transfers_, [&](std::unique_ptr<Transfer>& t) {
    // A request made in frame 10 stays through the end of that frame, even if it has ended, and
    // can complete at the end of frame 11.
    if (t->frame >= now || !t->ended) return false;
    // Set after the other fields are filled; the reply outlives its Transfer for as long as a
    // caller holds it.
    t->reply->done = true;
    return true;
  });
}

}  // namespace wh
