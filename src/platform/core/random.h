#pragma once
// The engine's one random source. Seeded (--seed, tests), so runs are reproducible.
#include <cstdint>
#include <random>

namespace wh {

class Random {
 public:
  static void Seed(uint64_t seed);
  // Uniform integer in [min, max); returns min when max <= min.
  static int Range(int min, int max);
  // Uniform float in [min, max].
  static float Range(float min, float max);
  static float Value();  // [0, 1]

 private:
  static std::mt19937_64& Gen();
};

}  // namespace wh
