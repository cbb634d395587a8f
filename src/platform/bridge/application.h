#pragma once
// What the game asks of the operating system: frame rate, quitting, opening web and store pages,
// and whether another app is installed.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wh {

class Application {
 public:
  // Frames per second the windowed loop paces itself to; 0 or less runs as fast as it can.
  static inline int targetFrameRate = 60;

  // Ends the run at the end of the current frame (exit code 0).
  static void Quit(int exitCode = 0);

  // Opens a web page in the desktop's browser. Only http and https pages and store links
  // ("market://details?id=PACKAGE", shown as the store's web page) are opened; anything else is
  // refused with one log line. False when refused or when the opener could not be started.
  static bool OpenURL(std::string_view url);

  // The argument vector OpenURL would start for `url`, or nothing when the address is refused.
  static std::optional<std::vector<std::string>> OpenerCommand(std::string_view url);

  // Replaces how the argument vector is started (tests); null restores posix_spawn.
  using Opener = std::function<bool(const std::vector<std::string>& argv)>;
  static void SetOpener(Opener opener);
  // Starts argv[0] (looked up in PATH) with the given arguments, no shell. The child's id, or -1.
  static int Spawn(const std::vector<std::string>& argv);

  // Web page of a store entry; "market://details?id=X" becomes storePage + X.
  static inline std::string storePage = "https://play.google.com/store/apps/details?id=";

  // True when an app with this id (reverse-DNS, e.g. "org.example.Game") has a desktop entry in
  // the XDG data folders or is installed as a Flatpak (user or system).
  static bool IsAppInstalled(std::string_view appId);
  // Where those are looked for; tests point them at a scratch folder.
  static std::vector<std::string> AppSearchDirs();
  static inline std::vector<std::string> appSearchDirsOverride;

  static bool ValidAppId(std::string_view appId);
};

}  // namespace wh
