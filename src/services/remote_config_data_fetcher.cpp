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
  // Read once the activation is done: read beside it, the switch could only show what an
  // earlier run had activated.
  auto activation = RemoteConfigService::DefaultInstance().FetchAndActivateAsync();
  while (!activation->isCompleted) co_await NextFrame();
  SwapPanels = RemoteConfigService::DefaultInstance().GetBool("SwapPanels");
}

}  // namespace wh
