#include "platform/bridge/application.h"

#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "support/engine_fixture.h"

namespace wh {
namespace {

namespace fs = std::filesystem;

class ApplicationTest : public test::EngineTest {
 protected:
  ~ApplicationTest() override {
    Application::SetOpener(nullptr);
    Application::appSearchDirsOverride.clear();
  }
  // Records what would be started instead of starting it.
  std::vector<std::vector<std::string>> started;
  void Fake() {
    Application::SetOpener([this](const std::vector<std::string>& argv) {
      started.push_back(argv);
      return true;
    });
  }
};

TEST_F(ApplicationTest, TargetFrameRateDefaultsToSixty) {
  EXPECT_EQ(Application::targetFrameRate, 60);
}

TEST_F(ApplicationTest, QuitEndsTheRunWithCleanExit) {
  Application::Quit();
  EXPECT_TRUE(engine->quitRequested());
  EXPECT_EQ(engine->exitCode(), 0);
}

TEST_F(ApplicationTest, OpensWebPagesAndStoreLinksAsOneArgument) {
  Fake();
  EXPECT_TRUE(Application::OpenURL("https://example.org/privacy?x=1&y=$(id);ls"));
  EXPECT_TRUE(Application::OpenURL("HTTP://example.org"));
  EXPECT_TRUE(Application::OpenURL("market://details?id=com.example.game_2"));
  ASSERT_EQ(started.size(), 3u);
  // Shell characters stay inside the single URL argument: nothing interprets them.
  EXPECT_EQ(started[0],
            (std::vector<std::string>{"xdg-open", "https://example.org/privacy?x=1&y=$(id);ls"}));
  EXPECT_EQ(started[1][1], "HTTP://example.org");
  EXPECT_EQ(started[2][1], Application::storePage + "com.example.game_2");
  EXPECT_EQ(started[2][1].rfind("https://", 0), 0u);
}

TEST_F(ApplicationTest, RefusesOtherSchemesAndMalformedAddresses) {
  Fake();
  const char* bad[] = {
      "",
      "file:///etc/passwd",
      "javascript:alert(1)",
      "ftp://example.org",
      "smb://host/share",
      "example.org",                    // no scheme
      "https:example.org",              // no //
      "https://",                       // no host
      "https://user@evil.test/",        // user part posing as host
      "https://example.org/a b",        // space
      "https://example.org/\n--help",   // control character
      "market://details?id=",           // no package
      "market://details?id=../../etc",  // not a package name
      "market://details?id=a;rm -rf",   // not a package name
      "market://search?q=x",            // other store pages
      "--help",
  };
  for (const char* u : bad) EXPECT_FALSE(Application::OpenURL(u)) << u;
  EXPECT_TRUE(started.empty());
  EXPECT_FALSE(Application::OpenURL(std::string(3000, 'a').insert(0, "https://example.org/")));
  EXPECT_GE(log->CountLevel(LogLevel::Warning), 16);
}

TEST_F(ApplicationTest, SpawnPassesArgumentsWithoutAShell) {
  // A real process: `touch` gets a name full of shell syntax and must create exactly that file.
  std::string name = data.path() + "/a;b $(echo c)|d";
  int pid = Application::Spawn({"touch", name});
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(fs::exists(name));
  EXPECT_EQ(std::distance(fs::directory_iterator(data.path()), fs::directory_iterator{}), 1);
}

TEST_F(ApplicationTest, SpawnOfMissingProgramFailsWithOneError) {
  EXPECT_EQ(Application::Spawn({"wakehouse-no-such-opener"}), -1);
  EXPECT_EQ(Errors(), 1);
}

TEST_F(ApplicationTest, InstalledAppsFromDesktopEntriesAndFlatpaks) {
  fs::create_directories(data.path() + "/applications");
  fs::create_directories(data.path() + "/flatpak/app/org.example.Flat");
  std::ofstream(data.path() + "/applications/org.example.Desk.desktop") << "[Desktop Entry]\n";
  Application::appSearchDirsOverride = {data.path() + "/missing", data.path()};
  EXPECT_TRUE(Application::IsAppInstalled("org.example.Desk"));
  EXPECT_TRUE(Application::IsAppInstalled("org.example.Flat"));
  EXPECT_FALSE(Application::IsAppInstalled("org.example.Other"));
  // Ids that would climb out of the folders are never looked up.
  fs::create_directories(data.path() + "/secret");
  EXPECT_FALSE(Application::IsAppInstalled("../secret"));
  EXPECT_FALSE(Application::IsAppInstalled(""));
}

}  // namespace
}  // namespace wh
