#pragma once
// Loads the remote switch SwapPanels: defaults first (read at once: the value the last run
// activated, else false), then a fetch that is waited for, then fetch-and-activate, after which
// the switch is read again.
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
