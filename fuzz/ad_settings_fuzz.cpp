// The ad settings file, read from the disk as the game reads it.
#include "fuzz_support.h"
#include "services/ad_mediation.h"

WH_FUZZ_TARGET(ad_settings) {
  std::string path = wh::fuzz::Scratch() + "/ads.json";
  wh::fuzz::WriteFile(path, wh::fuzz::Text(data, size));
  wh::AdSettings s = wh::LoadAdSettings(path);
  (void)s;
  return 0;
}
