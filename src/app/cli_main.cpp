// wakehouse-cli: the game's tools.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/house_builder.h"
#include "app/validate.h"
#include "platform/audio/audio.h"
#include "platform/bridge/application.h"
#include "platform/core/engine.h"
#include "platform/core/paths.h"
#include "platform/net/web_requests.h"
#include "promo/catalogue_check.h"
#include "promo/fetch_ads_data.h"
#include "save/save_tool.h"
#include "services/analytics_service.h"

namespace {
const char* kUsage =
    "usage: wakehouse-cli COMMAND [args]\n"
    "  validate-scene FILE...   check scene and prefab files; exit 1 when any is broken\n"
    "  analytics [--last N] [--data-dir DIR]\n"
    "                           print the stored analytics events, oldest first\n"
    "  save check [FILE]        print a save file's days and instances and every problem with\n"
    "                           its line (default: save.xml of the data folder); exit 1 when\n"
    "                           the game could not restore all of it\n"
    "  save print FILE [--scene NAME]\n"
    "                           write the document the game would save for the values it reads\n"
    "                           (kinds from the scene's saved objects when a scene is named)\n"
    "  house build|check [PLAN] [SCENE]\n"
    "                           write the house scene from its plan (default\n"
    "                           assets/house/house.plan.json to assets/scenes/House.scene.json),\n"
    "                           or check that the committed scene is what the plan makes\n"
    "  catalogue [--category NAME] FILE|URL\n"
    "                           read one cross-promotion catalogue document as the game does:\n"
    "                           its keys and values, then the entries kept for the category\n"
    "                           (default puzzle) and why others are not; exit 1 when it fails\n";

// Exit codes: 2 for a mistake in the arguments, 1 when the document cannot be read, parsed or
// accepted for its category, 0 otherwise. The keys are printed before the category check runs, so
// a document that fails that check still shows what was read from it.
int Catalogue(const std::vector<std::string>& args) {
  std::string category = "puzzle", where;
  for (size_t i = 0; i < args.size(); ++i) {
    // An option needs a value after it: `--category` as the last argument matches neither this
    // test nor the one for the file and ends as unexpected. So does a second file name, since
    // `where` is then no longer empty.
    if (args[i] == "--category" && i + 1 < args.size())
      category = args[++i];
    else if (where.empty() && args[i].rfind("--", 0) != 0)
      where = args[i];
    else {
      std::fprintf(stderr, "wakehouse-cli catalogue: unexpected argument '%s'\n%s", args[i].c_str(),
                   kUsage);
      return 2;
    }
  }
  if (where.empty()) {
    std::fprintf(stderr, "wakehouse-cli catalogue: name a file or an address\n%s", kUsage);
    return 2;
  }
  std::string text, error;
  // Anything with "://" in it goes through the engine's requests; the rest is taken as a local
  // path and read under the same kMaxBytes limit.
  if (where.find("://") == std::string::npos) {
    if (!wh::ReadCappedFile(where, wh::CatalogueDocument::kMaxBytes, &text, &error)) {
      std::fprintf(stderr, "wakehouse-cli catalogue: %s\n", error.c_str());
      return 1;
    }
  } else {
    // The same limits as the game's loader, through the same requests.
    wh::Engine engine;
    wh::WebLimits limits = wh::FetchAdsData::DefaultLimits(wh::CatalogueDocument::kMaxBytes);
    limits.allowFile = true;
    // The reply is filled in while the engine runs frames, which is why the loop below calls
    // Frame() instead of merely waiting.
    auto reply = engine.service<wh::WebRequests>().Fetch(where, limits);
    while (!reply->done) engine.Frame();
    if (!reply->ok) {
      std::fprintf(stderr, "wakehouse-cli catalogue: %s\n", reply->error.c_str());
      return 1;
    }
    text = std::move(reply->body);
  }
  wh::CatalogueDocument doc = wh::CatalogueDocument::Read(text, where);
  if (!doc.ok()) {
    std::fprintf(stderr, "wakehouse-cli catalogue: %s\n", doc.error.c_str());
    return 1;
  }
  if (doc.pairs.empty()) std::printf("(no keys)\n");
  for (const auto& [k, v] : doc.pairs) std::printf("%s = %s\n", k.c_str(), v.c_str());
  wh::CatalogueCheck check = wh::CatalogueCheck::Run(
      doc, category, [](const std::string& id) { return wh::Application::IsAppInstalled(id); });
  // For a Root document the list of entries is skipped and the keys above are all that is shown;
  // check.ok() still decides the exit code.
  if (check.kind != wh::CatalogueCheck::Kind::Root) {
    std::printf("\n%s document, category %s:\n", wh::CatalogueCheck::NameOf(check.kind),
                category.c_str());
    for (const auto& e : check.entries)
      std::printf("  %d %s: %s %s\n", e.index, e.package.empty() ? "-" : e.package.c_str(),
                  e.kept ? "kept," : "left out:", e.why.c_str());
  }
  if (!check.ok()) {
    std::fprintf(stderr, "wakehouse-cli catalogue: %s: %s\n", where.c_str(), check.error.c_str());
    return 1;
  }
  return 0;
}

int Analytics(const std::vector<std::string>& args) {
  // 0 means that --last was not given and is passed on as such; a number from the command line
  // must be at least 1, so the two cannot be confused.
  int last = 0;
  std::string dataDir;
  for (size_t i = 0; i < args.size(); ++i) {
    bool more = i + 1 < args.size();
    if (args[i] == "--last" && more) {
      try {
        last = std::stoi(args[++i]);
      } catch (const std::exception&) {
        // Text that is no number, or a number too large for an int, makes stoi throw; -1 sends
        // both to the same message as zero and negative numbers.
        last = -1;
      }
      if (last <= 0) {
        std::fprintf(stderr, "wakehouse-cli analytics: --last needs a positive number\n");
        return 2;
      }
    } else if (args[i] == "--data-dir" && more) {
      dataDir = args[++i];
    } else {
      std::fprintf(stderr, "wakehouse-cli analytics: unknown argument '%s'\n%s", args[i].c_str(),
                   kUsage);
      return 2;
    }
  }
  // A folder given is read as it is; only the default one is looked up (and made).
  std::string dir = dataDir.empty() ? wh::ResolveDataDir("") : dataDir;
  if (dir.empty()) {
    std::fprintf(stderr, "wakehouse-cli analytics: no data folder\n");
    return 1;
  }
  return wh::PrintAnalytics(dir, last, std::cout);
}

int Save(const std::vector<std::string>& args) {
  // Returns 2 so that a caller can print the reason and leave in one statement, `return
  // usage(...)`.
  auto usage = [](const char* why) {
    std::fprintf(stderr, "wakehouse-cli save: %s\n%s", why, kUsage);
    return 2;
  };
  if (args.empty()) return usage("name check or print");
  if (args[0] == "check") {
    if (args.size() > 2) return usage("check takes at most one file");
    // An empty name stands for the default file, so an empty argument also means save.xml of the
    // data folder.
    std::string file = args.size() == 2 ? args[1] : std::string();
    if (file.empty()) {
      std::string dir = wh::ResolveDataDir("");
      if (dir.empty()) {
        std::fprintf(stderr, "wakehouse-cli save: no data folder\n");
        return 1;
      }
      file = dir + "/save.xml";
    }
    return wh::SaveCheck(file, std::cout, std::cerr);
  }
  if (args[0] == "print") {
    std::string file, scene;
    // Starts at 1 because args[0] is the word print; the file and --scene may come in either
    // order.
    for (size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "--scene" && i + 1 < args.size())
        scene = args[++i];
      else if (file.empty() && args[i].rfind("--", 0) != 0)
        file = args[i];
      else
        return usage(("unknown argument '" + args[i] + "'").c_str());
    }
    if (file.empty()) return usage("print needs a file");
    return wh::SavePrint(file, scene, std::cout, std::cerr);
  }
  // The temporary string lives until the call has returned, so the pointer given to usage() stays
  // valid while it prints.
  return usage(("unknown save command '" + args[0] + "'").c_str());
}
}  // namespace

int main(int argc, char** argv) {
  // Tools build engines to check files; they neither play a sound nor open a window (engines are
  // headless by default), so no device is opened and no sound system complains on the terminal.
  wh::Audio::AllowDevice(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "help") {
    // Without arguments the usage text is an error (stderr, exit 2); asked for, it is the result
    // (stdout, exit 0).
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  std::string cmd = args[0];
  // The command word is dropped so that each handler finds its own first argument at index 0.
  args.erase(args.begin());
  if (cmd == "validate-scene") return wh::ValidateScenes(args);
  if (cmd == "analytics") return Analytics(args);
  if (cmd == "save") return Save(args);
  if (cmd == "catalogue") return Catalogue(args);
  if (cmd == "house") return wh::HouseCommand(wh::DefaultAssetsDir(), args);
  std::fprintf(stderr, "wakehouse-cli: unknown command '%s'\n%s", cmd.c_str(), kUsage);
  return 2;
}
