// A remote configuration reply: fetched from a file source, parsed at the end of the frame and
// activated, as a reply from a server would be.
#include "fuzz_support.h"
#include "services/remote_config_service.h"

WH_FUZZ_TARGET(remote_reply) {
  std::string path = wh::fuzz::Scratch() + "/reply.json";
  wh::fuzz::WriteFile(path, wh::fuzz::Text(data, size));
  auto engine = wh::fuzz::MakeEngine(wh::fuzz::RepoAssets());
  auto& rc = engine->service<wh::RemoteConfigService>();
  rc.SetSource(path);
  rc.maxBytes = 1 << 20;
  auto task = rc.FetchAndActivateAsync();
  engine->RunFrames(2);
  (void)rc.GetBool("SwapPanels");
  return 0;
}
