// The ad settings file, read from the disk as the game reads it.
#include "fuzz_support.h"
#include "services/ad_mediation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = wh::fuzz::Scratch() + "/ads.json";
  wh::fuzz::WriteFile(path, wh::fuzz::Text(data, size));
  wh::AdSettings s = wh::LoadAdSettings(path);
  (void)s;
  return 0;
}
