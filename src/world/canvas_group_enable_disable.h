#pragma once
// Interface groups that vanish and let touches through while its object is shown (`OnlyEnable`),
// and come back when it is hidden (`OnlyDisable`).
#include <vector>

#include "platform/core/component.h"
#include "platform/ui/canvas.h"

namespace wh {

class CanvasGroupEnableDisable : public Component {
 public:
  std::vector<Ref<CanvasGroup>> canvas;
  bool OnlyEnable = true;
  bool OnlyDisable = true;

  void OnEnable() override;
  void OnDisable() override;

 private:
  void Set(bool shown);
};

}  // namespace wh
