#pragma once
// Loads the remote switch SwapPanels: defaults first, then a fetch that is waited for, then
// fetch-and-activate, reading the value as it stands at each step.
#include <memory>

#include "platform/core/component.h"
#include "services/remote_config_service.h"

namespace wh {

class RemoteConfigDataFetcher : public Component {
 public:
  static inline bool SwapPanels = false;
  std::shared_ptr<FetchTask> fetchTask;

  void Start() override;
  TimedSequence FetchData();
};

}  // namespace wh
