// A house plan, built into a scene the way `wakehouse-cli house build` does, beside the repo's
// spine and furniture files.
#include "app/house_builder.h"
#include "fuzz_support.h"

WH_FUZZ_TARGET(house_plan) {
  static const std::string plan = wh::fuzz::ScratchAssets() + "/house/fuzz.plan.json";
  wh::fuzz::WriteFile(plan, wh::fuzz::Text(data, size));
  wh::HouseBuild b = wh::BuildHouse(plan);
  if (!b.ok && b.error.empty()) __builtin_trap();  // a refusal must say why
  return 0;
}
