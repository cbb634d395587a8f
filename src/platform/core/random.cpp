/*
 * All draws share one function-local 64-bit Mersenne Twister, so call order affects later results;
 * an empty range returns min without advancing it.
 */
#include "platform/core/random.h"

namespace wh {

std::mt19937_64& Random::Gen() {
  static std::mt19937_64 gen(12345);
  return gen;
}
void Random::Seed(uint64_t seed) {
  Gen().seed(seed);
}
int Random::Range(int min, int max) {
  if (max <= min) return min;
  return std::uniform_int_distribution<int>(min, max - 1)(Gen());
}
float Random::Range(float min, float max) {
  if (max <= min) return min;
  return std::uniform_real_distribution<float>(min, max)(Gen());
}
float Random::Value() {
  return Range(0.f, 1.f);
}

}  // namespace wh
