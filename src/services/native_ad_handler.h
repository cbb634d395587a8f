#pragma once
// The native-ad slots of a scene, shown one at a time by scene bindings.
#include <vector>

#include "platform/core/component.h"

namespace wh {

class NativeAdHandler : public Component {
 public:
  std::vector<Ref<GameObject>> nativeAdsList;
  static inline Ref<NativeAdHandler> ref_NativeHandler;

  void Start() override;
  void EnableCustomNativeAd(int ind);
  void HideAllNAtives();
};

}  // namespace wh
