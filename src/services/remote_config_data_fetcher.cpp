#include "services/remote_config_data_fetcher.h"

#include "platform/core/registry.h"

namespace wh {

WH_COMPONENT(RemoteConfigDataFetcher) {}

void RemoteConfigDataFetcher::Start() {
  StartSequence(FetchData());
}

TimedSequence RemoteConfigDataFetcher::FetchData() {
  co_await Wait(0.2f);
  RemoteConfigService& rc = RemoteConfigService::DefaultInstance();
  rc.SetDefaultsAsync({{"SwapPanels", false}});
  SwapPanels = rc.GetBool("SwapPanels");
  fetchTask = rc.FetchAsync(0);
  while (!fetchTask->isCompleted) co_await NextFrame();
  RemoteConfigService::DefaultInstance().FetchAndActivateAsync();
  SwapPanels = RemoteConfigService::DefaultInstance().GetBool("SwapPanels");
}

}  // namespace wh
