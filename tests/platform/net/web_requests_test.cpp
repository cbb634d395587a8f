/*
 * Checks that web fetches report success or a specific failure through a shared reply object and
 * stay inside the configured limits. Each test registers handlers on a local server or creates
 * files, adjusts the fixture's limits if needed, then calls a helper that starts one fetch and
 * steps engine frames until the reply is done. Handlers must be registered before the fetch that
 * uses them. The limits are set low so that abandoned transfers end quickly.
 */
#include "platform/net/web_requests.h"

#include <sys/stat.h>
#include <fstream>

#include "support/engine_fixture.h"
#include "support/local_server.h"

namespace wh::test {
namespace {

class WebRequestsTest : public EngineTest {
 protected:
  WebRequestsTest() {
    limits.connectSeconds = 0.5;
    limits.totalSeconds = 1;
    limits.lowSpeedBytes = 64;
    limits.lowSpeedSeconds = 1;
    limits.maxBytes = 4096;
    limits.maxRedirects = 3;
  }
  // Steps frames until the reply is done; the transfer runs in real time, so the frame cap is
  // only there to end a test that would otherwise hang.
  std::shared_ptr<WebReply> Get(const std::string& url) {
    auto r = WebRequests::Get().Fetch(url, limits);
    // This holds for refused URLs too: even an empty one must yield a non-null reply that finishes
    // in a later frame.
    EXPECT_FALSE(r->done);  // never in the frame of the request
    for (long i = 0; i < 20000000 && !r->done; ++i) engine->Frame();
    EXPECT_TRUE(r->done) << url;
    EXPECT_EQ(WebRequests::Get().inFlight(), 0u);
    return r;
  }
  WebLimits limits;
  LocalServer server;
};

TEST_F(WebRequestsTest, FetchesAReplyInALaterFrame) {
  server.Serve("/a", "hello");
  auto r = Get(server.url("/a"));
  EXPECT_TRUE(r->ok) << r->error;
  EXPECT_EQ(r->body, "hello");
  EXPECT_EQ(r->status, 200);
}

TEST_F(WebRequestsTest, FailuresNameTheAddressAndKeepNoBody) {
  server.Route("/missing", [](LocalServer& s, int fd) {
    s.Send(fd, LocalServer::Head("404 Not Found", 4) + "nope");
  });
  auto r = Get(server.url("/missing"));
  EXPECT_FALSE(r->ok);
  EXPECT_EQ(r->error, server.url("/missing") + ": HTTP status 404");
  EXPECT_TRUE(r->body.empty());
}

// Each hostile server is abandoned on one of the limits, with a reason.
TEST_F(WebRequestsTest, HostileServersAreAbandoned) {
  server.Route("/stall", [](LocalServer& s, int) { s.WaitStop(-1); });
  server.Route("/endless", [](LocalServer& s, int fd) {
    std::string chunk(1024, 'x');
    if (!s.Send(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) return;
    // No length is announced, so only counting received bytes can stop this. Four chunks make
    // exactly 4096 bytes; the fifth is the first to exceed the limit.
    while (!s.stopping() && s.Send(fd, chunk)) {
    }
  });
  server.Route("/huge", [](LocalServer& s, int fd) {
    // The announced length is 2^31, one more than a signed 32-bit integer holds. Only four body
    // bytes follow, so the size error has to come from the header, not from counting.
    s.Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\nxxxx");
    s.WaitStop(-1);
  });
  server.Route("/drip", [](LocalServer& s, int fd) {
    if (!s.Send(fd, LocalServer::Head("200 OK", 100))) return;
    // At one byte per 400 ms the 100 bytes would take about 40 seconds, far beyond the one-second
    // total limit, though data keeps arriving.
    while (!s.WaitStop(400) && s.Send(fd, "x")) {
    }
  });
  auto redirect = [](std::string to) {
    // The target is captured by value because the handler runs after this call has returned.
    return [to](LocalServer& s, int fd) {
      s.Send(fd, "HTTP/1.1 302 Found\r\nLocation: " + to +
                     "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    };
  };
  server.Route("/loop", redirect(server.url("/loop")));
  server.Route("/to-file", redirect("file:///etc/passwd"));
  server.Route("/to-gopher", redirect("gopher://127.0.0.1/"));
  limits.allowFile = true;  // even then a redirect never reaches a file

  struct Case {
    const char* path;
    const char* reason;
  } cases[] = {
      {"/stall", "Timeout"},      {"/endless", "larger than 4096"}, {"/huge", "larger than 4096"},
      {"/drip", "Timeout"},       {"/loop", "redirects"},           {"/to-file", "protocol"},
      {"/to-gopher", "protocol"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = Get(server.url(c.path));
    EXPECT_FALSE(r->ok);
    EXPECT_NE(r->error.find(c.reason), std::string::npos) << r->error;
    EXPECT_TRUE(r->body.empty());
  }
}

TEST_F(WebRequestsTest, FilesOnlyWhereAllowedAndOnlyRegularAndSmall) {
  std::string path = data.path() + "/doc.txt";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // fetch.
  std::ofstream(path) << "local";
  std::string fifo = data.path() + "/fifo";
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string big = data.path() + "/big.txt";
  std::ofstream(big) << std::string(5000, 'b');

  auto r = Get("file://" + path);
  EXPECT_FALSE(r->ok);
  EXPECT_NE(r->error.find("not allowed"), std::string::npos) << r->error;

  limits.allowFile = true;
  r = Get("file://" + path);
  EXPECT_TRUE(r->ok) << r->error;
  EXPECT_EQ(r->body, "local");
  // File access stays on for these cases, so each URL must be refused for its own reason.
  struct Case {
    std::string url;
    const char* reason;
  } cases[] = {{"file://" + fifo, "not a regular file"},
               {"file://" + big, "larger than 4096"},
               {"file://" + data.path() + "/none", "cannot open"},
               {"file://otherhost/etc/passwd", "not a local file"},
               {"ftp://127.0.0.1/x", "only http, https and file"},
               {"", "only http, https and file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    r = Get(c.url);
    EXPECT_FALSE(r->ok);
    EXPECT_NE(r->error.find(c.reason), std::string::npos) << r->error;
  }
}

}  // namespace
}  // namespace wh::test
