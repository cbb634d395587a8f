#pragma once
// The splash cross-promotion: the shared splash lists the catalogue loader fills.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"

namespace wh {

class SplashAdsManager : public Component {
 public:
  // Index-aligned: element k of each belongs to the same catalogue entry.
  static inline std::vector<std::string> splashPackages;
  static inline std::vector<std::string> splashLinks;
  static inline int totalSplashLinks = 0;

  static bool IsAppInstalled(std::string_view bundleID);
};

}  // namespace wh
