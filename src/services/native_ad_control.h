#pragma once
// A native-ad slot: requests a test native ad when it starts and fills its own rectangle with a
// card (badge, title, text and a call-to-action button).
#include <string>

#include "platform/core/component.h"
#include "platform/core/event_list.h"

namespace wh {

class NativeAdControl : public Component {
 public:
  std::string title = "Test Native Ad";
  std::string body = "An ad from the local test network.";
  EventList onAdLoaded, onAdFailed, onAdClicked;

  void Start() override;
  void AdClicked();
  bool loaded() const { return loaded_; }
  GameObject* card() const { return card_.get(); }

 private:
  void Build();
  bool loaded_ = false;
  Ref<GameObject> card_;
};

}  // namespace wh
