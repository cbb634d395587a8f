// The remote configuration settings file in the data folder, read when the service starts.
#include "fuzz_support.h"
#include "services/remote_config_service.h"

WH_FUZZ_TARGET(remote_settings) {
  std::string dir = wh::fuzz::Scratch() + "/data";
  wh::fuzz::WriteFile(dir + "/remote.json", wh::fuzz::Text(data, size));
  auto engine = wh::fuzz::MakeEngine(wh::fuzz::RepoAssets(), dir);
  auto& rc = engine->service<wh::RemoteConfigService>();
  (void)rc.source();
  return 0;
}
