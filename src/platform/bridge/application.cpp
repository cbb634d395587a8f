/*
 * Connects the game to desktop programs and folders. OpenURL has OpenerCommand check an address
 * and turn it into an argument vector, then hands that to the custom opener if one is set, or else
 * to Spawn. Spawn does not wait for the child; it keeps the id, and a later Spawn collects the
 * children that have ended. IsAppInstalled starts nothing and only looks for files below
 * AppSearchDirs, sharing the ValidAppId check with store links.
 */
#include "platform/bridge/application.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/core/engine.h"
#include "platform/core/log.h"

extern char** environ;

namespace wh {
namespace {

// A static inside the function is built on first use, so it does not depend on the order in which
// other statics are set up.
Application::Opener& CustomOpener() {
  static Application::Opener o;
  return o;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Host (with optional port) of an http(s) address: letters, digits, dots, dashes, colons and
// brackets for IPv6. No user part, so "https://shop.example@evil.test" cannot pose as another site.
bool ValidAuthority(std::string_view a) {
  if (a.empty()) return false;
  return std::all_of(a.begin(), a.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' ||
           c == '[' || c == ']';
  });
}

std::vector<pid_t>& Children() {
  static std::vector<pid_t> c;
  return c;
}

// Reaps openers that have finished so they do not linger as zombies.
void ReapChildren() {
  auto& c = Children();
  c.erase(std::remove_if(c.begin(), c.end(),
                         [](pid_t p) {
                           int st = 0;
                           // waitpid gives 0 while the child still runs, its id once it has been
                           // reaped, and -1 when there is no such child; the last two both drop
                           // the entry.
                           return waitpid(p, &st, WNOHANG) != 0;
                         }),
          c.end());
}

}  // namespace

void Application::Quit(int exitCode) {
  // Does nothing on a thread without a current engine.
  if (Engine* e = Engine::current()) e->Quit(exitCode);
}

bool Application::ValidAppId(std::string_view id) {
  // The id ends up in file paths and in the store address, so its length, its first character and
  // its alphabet are all limited.
  if (id.empty() || id.size() > 255 || id.front() == '.' || id.front() == '-') return false;
  if (id.find("..") != std::string_view::npos) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
  });
}

std::optional<std::vector<std::string>> Application::OpenerCommand(std::string_view url) {
  auto refuse = [&](const char* why) -> std::optional<std::vector<std::string>> {
    Log::Warningf("OpenURL: refused '{}': {}", std::string(url.substr(0, 200)), why);
    return std::nullopt;
  };
  if (url.empty()) return refuse("empty address");
  if (url.size() > 2048) return refuse("address too long");
  for (char ch : url) {
    auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7f) return refuse("spaces, control or non-ASCII characters");
  }
  size_t colon = url.find(':');
  if (colon == std::string_view::npos) return refuse("no scheme");
  // Lowered for the comparison only: "HTTPS" matches, and the target keeps the address as it was
  // written.
  std::string scheme = Lower(url.substr(0, colon));
  std::string_view rest = url.substr(colon + 1);

  std::string target;
  if (scheme == "http" || scheme == "https") {
    if (rest.substr(0, 2) != "//") return refuse("expected scheme://host");
    std::string_view after = rest.substr(2);
    // For "//host:8080/a?b" this is "host:8080". Without a slash, question mark or hash the search
    // gives npos, and substr then takes everything that is left.
    std::string_view authority = after.substr(0, after.find_first_of("/?#"));
    if (!ValidAuthority(authority)) return refuse("bad host");
    target = std::string(url);
  } else if (scheme == "market") {
    constexpr std::string_view kPrefix = "//details?id=";
    if (rest.substr(0, kPrefix.size()) != kPrefix) return refuse("expected market://details?id=");
    std::string_view id = rest.substr(kPrefix.size());
    // Further parameters are refused here as well, since "&" and "=" are not in the id's alphabet.
    if (!ValidAppId(id)) return refuse("bad package name");
    target = storePage + std::string(id);
  } else {
    return refuse("scheme not allowed");
  }
  // The address is one argument of its own and no shell reads it, so characters such as "&" need
  // no quoting.
  return std::vector<std::string>{"xdg-open", target};
}

void Application::SetOpener(Opener opener) {
  CustomOpener() = std::move(opener);
}

int Application::Spawn(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  // Done on each start, so finished children pile up only until the next one.
  ReapChildren();
  std::vector<char*> args;
  // The pointers borrow the strings of argv, which outlive the call; the cast is there because
  // posix_spawnp takes non-const pointers.
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  // posix_spawnp returns the error number itself, so rc and not errno goes to strerror.
  if (rc != 0) {
    Log::Errorf("OpenURL: could not start {}: {}", argv[0], std::strerror(rc));
    return -1;
  }
  Children().push_back(pid);
  return pid;
}

bool Application::OpenURL(std::string_view url) {
  auto cmd = OpenerCommand(url);
  if (!cmd) return false;
  Log::Infof("OpenURL: {}", (*cmd)[1]);
  if (CustomOpener()) return CustomOpener()(*cmd);
  return Spawn(*cmd) > 0;
}

std::vector<std::string> Application::AppSearchDirs() {
  if (!appSearchDirsOverride.empty()) return appSearchDirsOverride;
  std::vector<std::string> dirs;
  const char* home = std::getenv("HOME");
  // A variable that is set but empty counts as unset, here and for XDG_DATA_DIRS below.
  if (const char* d = std::getenv("XDG_DATA_HOME"); d && *d)
    dirs.emplace_back(d);
  else if (home && *home)
    dirs.push_back(std::string(home) + "/.local/share");
  std::string sys = "/usr/local/share:/usr/share";
  if (const char* d = std::getenv("XDG_DATA_DIRS"); d && *d) sys = d;
  size_t start = 0;
  // Empty entries are skipped: "/a::/b" gives "/a" and "/b". The last entry has no colon, so its
  // end is the string's size and the next start lies beyond it, which ends the loop.
  while (start <= sys.size()) {
    size_t end = sys.find(':', start);
    if (end == std::string::npos) end = sys.size();
    if (end > start) dirs.push_back(sys.substr(start, end - start));
    start = end + 1;
  }
  dirs.emplace_back("/var/lib");  // system-wide Flatpak installs live in /var/lib/flatpak
  return dirs;
}

bool Application::IsAppInstalled(std::string_view appId) {
  if (!ValidAppId(appId)) return false;
  namespace fs = std::filesystem;
  // With an error code the checks below do not throw, so a folder that is missing or unreadable
  // just counts as not found.
  std::error_code ec;
  std::string id(appId);
  for (const auto& dir : AppSearchDirs()) {
    if (fs::is_regular_file(fs::path(dir) / "applications" / (id + ".desktop"), ec)) return true;
    if (fs::is_directory(fs::path(dir) / "flatpak" / "app" / id, ec)) return true;
  }
  return false;
}

}  // namespace wh
