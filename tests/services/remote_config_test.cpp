/*
 * Follows remote settings from their source to their use: a fetch reads a file or an address and
 * holds the values back, activation puts them in force, and defaults answer until then. A fetch
 * from a file is done by the next frame; one from an address takes real time, so those tests step
 * frames until its task completes. The later tests run the fetcher component, which goes through
 * these steps by itself, and restart the engine on the same data folder to see activated values
 * kept for the next run.
 */
#include "services/remote_config_service.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "services/remote_config_data_fetcher.h"
#include "support/engine_fixture.h"
#include "support/hostile_json.h"
#include "support/local_server.h"

namespace wh::test {
namespace {

constexpr const char* kConfigPath = "/config.json";

class RemoteConfigTest : public EngineTest {
 protected:
  RemoteConfigService& rc() { return engine->service<RemoteConfigService>(); }
  // Replaces a file of that name. The stream is a temporary, so the text is closed and on disk
  // before the path is returned.
  std::string Write(const std::string& name, const std::string& text) {
    std::string p = data.path() + "/" + name;
    std::ofstream(p) << text;
    return p;
  }
  // Steps frames until the fetch completes; the transfer itself runs in real time.
  void Complete(const std::shared_ptr<FetchTask>& t) {
    // The cap on frames makes a fetch that never ends fail instead of hanging the test. A failed
    // ASSERT leaves only this method; the calling test goes on.
    for (long i = 0; i < 5000000 && !t->isCompleted; ++i) engine->Frame();
    ASSERT_TRUE(t->isCompleted);
  }
};

TEST_F(RemoteConfigTest, DefaultsUntilAFetchIsActivated) {
  rc().SetDefaultsAsync({{"SwapPanels", false}, {"Other", std::string("yes")}});
  EXPECT_FALSE(rc().GetBool("SwapPanels"));
  // GetBool also takes other types: the text yes is true here and the number 3 further down, while
  // a name without a value is false.
  EXPECT_TRUE(rc().GetBool("Other"));
  EXPECT_FALSE(rc().GetBool("Missing"));
  rc().SetSource(Write("remote.json", R"({"SwapPanels": true, "Level": 3})"));
  auto task = rc().FetchAsync(0);
  EXPECT_FALSE(task->isCompleted);  // never in the asking frame
  Frames(1);
  ASSERT_TRUE(task->isCompleted);
  EXPECT_TRUE(task->success);
  EXPECT_FALSE(rc().GetBool("SwapPanels"));  // fetched, not yet active
  rc().ActivateAsync();
  EXPECT_TRUE(rc().GetBool("SwapPanels"));
  EXPECT_TRUE(rc().GetBool("Level"));
}

TEST_F(RemoteConfigTest, CacheExpiryDecidesWhetherToReadAgain) {
  std::string path = Write("remote.json", R"({"SwapPanels": true})");
  rc().SetSource(path);
  auto first = rc().FetchAsync(0);
  Frames(1);
  ASSERT_TRUE(first->success);
  Write("remote.json", R"({"SwapPanels": false})");
  // The first fetch is well within 3600 s, so the changed file is not read and activation still
  // gives true.
  auto cached = rc().FetchAsync(3600);
  Frames(1);
  EXPECT_TRUE(cached->fromCache);
  rc().ActivateAsync();
  EXPECT_TRUE(rc().GetBool("SwapPanels"));
  auto fresh = rc().FetchAndActivateAsync();
  Frames(1);
  EXPECT_TRUE(fresh->fromCache);  // inside the minimum interval
  // An age of 0 accepts nothing kept: the file is read again, and its false shows after
  // activation.
  auto zero = rc().FetchAsync(0);
  Frames(1);
  EXPECT_FALSE(zero->fromCache);
  rc().ActivateAsync();
  EXPECT_FALSE(rc().GetBool("SwapPanels"));
}

TEST_F(RemoteConfigTest, BadDocumentKeepsTheDefaultsWithOneError) {
  rc().SetDefaultsAsync({{"SwapPanels", true}});
  // Cut off inside the word false. Since the default is true, a value taken from the broken text
  // and a lost default would both show.
  std::string path = Write("remote.json", "{ \"SwapPanels\": fals");
  rc().SetSource(path);
  auto task = rc().FetchAndActivateAsync();
  Frames(1);
  ASSERT_TRUE(task->isCompleted);
  EXPECT_FALSE(task->success);
  EXPECT_TRUE(rc().GetBool("SwapPanels"));
  EXPECT_EQ(Errors(), 1);
  EXPECT_TRUE(log->Contains(path));
}

TEST_F(RemoteConfigTest, HostileRepliesAndSettingsAreErrorsWithTheirLine) {
  rc().SetDefaultsAsync({{"SwapPanels", true}});
  // The text put before the hostile part of the reply has no line break, so a fault on line n of
  // that part is on line n of the whole. One number serves both the reply and the settings file,
  // where the text stands alone.
  for (const HostileJson& h : HostileJsonTexts()) {
    // A reply, as a server could send it: one error, the defaults stay.
    std::string reply = Write("reply.json", "{ \"SwapPanels\": false, \"x\": " + h.text + " }");
    rc().SetSource(reply);
    auto task = rc().FetchAsync(0);
    Frames(1);
    ASSERT_TRUE(task->isCompleted) << h.name;
    EXPECT_FALSE(task->success) << h.name;
    EXPECT_NE(task->error.find(reply + ":" + std::to_string(h.line) + ": "), std::string::npos)
        << h.name << ": " << task->error;
    EXPECT_NE(task->error.find(h.message), std::string::npos) << h.name << ": " << task->error;
    // Activating after a failed fetch must change nothing: the reply said false, the default says
    // true.
    rc().ActivateAsync();
    EXPECT_TRUE(rc().GetBool("SwapPanels")) << h.name;
    // The settings file of the data folder, read when the service starts.
    std::string settings = Write("remote.json", h.text);
    Restart(/*persistentPrefs=*/true);
    // The count is taken just before the service is first used, because that use creates it and
    // makes it read the settings file.
    int before = Errors();
    (void)rc();
    EXPECT_EQ(Errors(), before + 1) << h.name;
    EXPECT_TRUE(log->Contains(settings + ":" + std::to_string(h.line) + ": ")) << h.name;
    // Removed before the restart, so that the next text meets a service without broken settings.
    // The new engine's service needs its defaults set again.
    std::filesystem::remove(settings);
    Restart();
    rc().SetDefaultsAsync({{"SwapPanels", true}});
  }
}

TEST_F(RemoteConfigTest, SpecialFileSourcesFailAtOnce) {
  // Opening a FIFO without a writer can block, and /dev/zero never ends. Both must be refused by
  // their type before any reading, so the answer is there after one frame.
  for (const std::string& source : {MakeFifo(data.path(), "fifo.json"), std::string("/dev/zero")}) {
    rc().SetSource(source);
    auto task = rc().FetchAsync(0);
    Frames(1);
    ASSERT_TRUE(task->isCompleted);
    EXPECT_FALSE(task->success);
    EXPECT_EQ(task->error, "cannot read " + source + ": not a regular file");
  }
}

TEST_F(RemoteConfigTest, FetchesFromAnAddress) {
  LocalServer server;
  // The value is the text "true", not a JSON boolean, and must still switch on.
  server.Serve(kConfigPath, R"({"SwapPanels": "true"})");
  rc().SetSource(server.url(kConfigPath));
  auto task = rc().FetchAndActivateAsync();
  Complete(task);
  EXPECT_TRUE(task->success) << task->error;
  EXPECT_TRUE(rc().GetBool("SwapPanels"));
}

TEST_F(RemoteConfigTest, AnOversizedReplyIsRefused) {
  LocalServer server;
  // 100011 bytes of valid JSON, so the limit of 4096 set below is the only ground for refusing it.
  server.Serve(kConfigPath, "{\"pad\": \"" + std::string(100000, 'x') + "\"}");
  rc().SetSource(server.url(kConfigPath));
  rc().maxBytes = 4096;
  auto task = rc().FetchAsync(0);
  Complete(task);
  EXPECT_FALSE(task->success);
  EXPECT_NE(task->error.find("larger than"), std::string::npos) << task->error;
}

TEST_F(RemoteConfigTest, NoServerFailsCleanly) {
  std::string url;
  {
    // Lives just long enough to give an address; after the block its server no longer answers
    // there.
    LocalServer closed;
    url = closed.url(kConfigPath);
  }
  LocalServer notFound;  // no route: 404
  for (const std::string& source : {url, notFound.url(kConfigPath)}) {
    rc().SetSource(source);
    auto task = rc().FetchAndActivateAsync();
    Complete(task);
    EXPECT_FALSE(task->success) << source;
    EXPECT_FALSE(rc().GetBool("SwapPanels"));
  }
  EXPECT_EQ(Errors(), 0);  // warnings: a network can be away
}

TEST_F(RemoteConfigTest, FetcherReadsTheSwitchOnceActivated) {
  // The opposite of the default, so the false seen below shows that the fetcher wrote it.
  RemoteConfigDataFetcher::SwapPanels = true;
  rc().SetSource(Write("values.json", R"({"SwapPanels": true})"));
  auto* f = Make("Fetcher")->AddComponent<RemoteConfigDataFetcher>();
  Seconds(0.25f);
  EXPECT_FALSE(RemoteConfigDataFetcher::SwapPanels);  // the default, read at once
  Frames(1);
  ASSERT_TRUE(f->fetchTask && f->fetchTask->isCompleted);
  EXPECT_FALSE(RemoteConfigDataFetcher::SwapPanels);  // fetched, not yet active
  // The fetcher notices the completed task and activates the values within these two frames.
  Frames(2);
  EXPECT_TRUE(RemoteConfigDataFetcher::SwapPanels);
  EXPECT_EQ(Errors(), 0);
}

// Runs a fetcher to its end in a fresh engine on the data folder; returns the switch as the
// fetcher read it at its first look (the defaults step) and at the end.
struct SwitchReads {
  bool atStart, atEnd;
};

class RemoteConfigRunsTest : public RemoteConfigTest {
 protected:
  SwitchReads Run(const std::string& source) {
    // The old engine goes first, so its service cannot touch the files while they are being
    // changed.
    engine.reset();
    std::filesystem::remove(data.path() + "/remote.json");
    // Without a source there is no remote.json, and the run shows what the kept values give by
    // themselves.
    if (!source.empty()) Write("remote.json", nlohmann::json{{"source", source}}.dump());
    Restart(true);  // the service reads remote.json when it is created
    // The switch is static and outlives the engine. Without this, a true left by the run before
    // would pass for one read in this run.
    RemoteConfigDataFetcher::SwapPanels = false;
    auto* f = Make("Fetcher")->AddComponent<RemoteConfigDataFetcher>();
    Seconds(0.25f);
    SwitchReads r{RemoteConfigDataFetcher::SwapPanels, false};
    // A transfer takes real time; frames take none.
    for (long i = 0; i < 5000000 && f->runningSequences() > 0; ++i) engine->Frame();
    // No sequence left means the fetcher has come to its end, whether or not the fetch worked.
    EXPECT_EQ(f->runningSequences(), 0);
    r.atEnd = RemoteConfigDataFetcher::SwapPanels;
    return r;
  }
  std::string Active() const { return data.path() + "/remote_active.json"; }
};

TEST_F(RemoteConfigRunsTest, TheNextRunStartsWithWhatTheLastOneActivated) {
  {
    LocalServer server;
    server.Serve(kConfigPath, R"({"SwapPanels": true, "Level": 3, "Note": "hi"})");
    SwitchReads first = Run(server.url(kConfigPath));
    EXPECT_FALSE(first.atStart);  // nothing activated before
    EXPECT_TRUE(first.atEnd);
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(Active()));
  EXPECT_FALSE(std::filesystem::exists(Active() + ".tmp"));
  // The server is gone: the fetch fails, and the kept values stand from the first read on.
  SwitchReads second = Run("http://127.0.0.1:1/config.json");
  EXPECT_TRUE(second.atStart);
  EXPECT_TRUE(second.atEnd);
  // Types are kept too: std::get throws if 3 came back as anything but an integer, or the note as
  // anything but text.
  EXPECT_EQ(std::get<long long>(*rc().GetValue("Level")), 3);
  EXPECT_EQ(std::get<std::string>(*rc().GetValue("Note")), "hi");
  // A later activation replaces them, for this run and the next.
  std::string values = Write("values.json", R"({"SwapPanels": false})");
  // The first run puts false in place of the kept true. The second has no source and would start
  // with true if the old values were still there.
  EXPECT_FALSE(Run(values).atEnd);
  EXPECT_FALSE(Run("").atStart);
  EXPECT_EQ(Errors(), 0);
}

TEST_F(RemoteConfigRunsTest, ADamagedKeptFileGivesTheDefaultsAndIsReplaced) {
  // JSON cut short, valid JSON that is not an object, and an empty file.
  for (const char* damaged : {"{ \"SwapPanels\": tru", "[true]", ""}) {
    Write("remote_active.json", damaged);
    int before = Errors();
    SwitchReads r = Run(Write("values.json", R"({"SwapPanels": true})"));
    EXPECT_EQ(Errors(), before + 1) << damaged;
    EXPECT_TRUE(log->Contains("remote_active.json")) << damaged;
    // The damaged file gives no values, so the run starts from the default; the fetch that follows
    // works as usual and ends in true.
    EXPECT_FALSE(r.atStart) << damaged;
    EXPECT_TRUE(r.atEnd) << damaged;
    EXPECT_TRUE(Run("").atStart) << damaged;  // written again whole
  }
}

TEST_F(RemoteConfigRunsTest, AKeptPathThatIsNoFileIsRefused) {
  // A folder in the kept file's place can be neither read as a file nor replaced by one, so both
  // the load at the start and the save after activation fail.
  std::filesystem::create_directory(Active());
  SwitchReads r = Run(Write("values.json", R"({"SwapPanels": true})"));
  EXPECT_FALSE(r.atStart);
  EXPECT_TRUE(r.atEnd);  // still active for this run
  EXPECT_TRUE(log->Contains("not a regular file"));
  EXPECT_TRUE(log->Contains("not kept for the next run"));
}

}  // namespace
}  // namespace wh::test
