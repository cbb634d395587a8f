#pragma once
// A small HTTP server on 127.0.0.1 for the tests, on threads of its own: each path answers with a
// handler, which may also misbehave (stall, drip, never end). Everything ends when it is destroyed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wh::test {

class LocalServer {
 public:
  // Writes the answer on the connection; `stopping()` tells a misbehaving handler to give up.
  using Handler = std::function<void(LocalServer&, int fd)>;

  LocalServer() {
    (void)!pipe(stop_);
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(fd_, 16);
    accept_ = std::thread([this] { AcceptLoop(); });
  }
  ~LocalServer() {
    stopping_ = true;
    (void)!write(stop_[1], "x", 1);
    accept_.join();
    for (auto& t : connections_) t.join();
    close(fd_);
    close(stop_[0]);
    close(stop_[1]);
  }

  void Route(const std::string& path, Handler h) {
    std::lock_guard<std::mutex> lock(mu_);
    routes_[path] = std::move(h);
  }
  // A 200 reply with this body.
  void Serve(const std::string& path, std::string body,
             std::string type = "application/octet-stream") {
    Route(path, [body, type](LocalServer& s, int fd) {
      s.Send(fd, Head("200 OK", body.size(), type) + body);
    });
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int requests() const { return requests_; }
  // Paths asked for, in order.
  std::vector<std::string> paths() {
    std::lock_guard<std::mutex> lock(mu_);
    return paths_;
  }
  bool stopping() const { return stopping_; }

  static std::string Head(const std::string& status, size_t length,
                          const std::string& type = "text/plain") {
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
  }
  // False once the client has gone.
  bool Send(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }
  // Waits up to `ms` for the server to stop; true when it is stopping.
  bool WaitStop(int ms) {
    pollfd p{stop_[0], POLLIN, 0};
    return poll(&p, 1, ms) > 0 || stopping_;
  }

 private:
  void AcceptLoop() {
    for (;;) {
      pollfd p[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (poll(p, 2, -1) <= 0) continue;
      if (p[1].revents) return;
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      connections_.emplace_back([this, c] { Answer(c); });
    }
  }
  void Answer(int c) {
    std::string request;
    char buf[2048];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      pollfd p[2] = {{c, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (poll(p, 2, -1) <= 0 || p[1].revents) break;
      ssize_t n = read(c, buf, sizeof buf);
      if (n <= 0) break;
      request.append(buf, static_cast<size_t>(n));
    }
    ++requests_;
    size_t sp = request.find(' '), sp2 = request.find(' ', sp + 1);
    std::string path = sp == std::string::npos ? "" : request.substr(sp + 1, sp2 - sp - 1);
    Handler h;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (auto it = routes_.find(path); it != routes_.end()) h = it->second;
      paths_.push_back(path);
    }
    if (h)
      h(*this, c);
    else
      Send(c, Head("404 Not Found", 0));
    close(c);
  }

  int fd_ = -1, port_ = 0;
  int stop_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  std::vector<std::string> paths_;
  std::mutex mu_;
  std::map<std::string, Handler> routes_;
  std::thread accept_;
  std::vector<std::thread> connections_;
};

}  // namespace wh::test
