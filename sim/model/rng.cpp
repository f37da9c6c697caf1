/*
 * Shapes several distributions from one 64-bit state that advances with each draw, so changing how
 * many draws a method takes shifts the results that follow for the same seed.
 */
#include "model/rng.h"

#include <cmath>
#include <numbers>

namespace dz::sim {

uint64_t Rng::Next() {
  // splitmix64
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

double Rng::Uniform() {
  // Keeps the top 53 bits, as many as a double holds exactly, so the result cannot round up to 1.
  return static_cast<double>(Next() >> 11) * 0x1.0p-53;
}

int Rng::Between(int lo, int hi) {
  if (hi <= lo) return lo;
  const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
  return lo + static_cast<int>(Next() % span);
}

double Rng::Normal() {
  // Box-Muller; 1 - Uniform() lies in (0, 1].
  const double u = 1.0 - Uniform();
  const double v = Uniform();
  return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * v);
}

double Rng::Exponential(double mean) {
  return -mean * std::log(1.0 - Uniform());
}

uint32_t Rng::Poisson(double mean) {
  // Written as a negation so that NaN gives 0 as well.
  if (!(mean > 0)) return 0;
  if (mean > 30) {
    // The loop below would take about mean + 1 draws; this takes two.
    const double x = std::round(mean + std::sqrt(mean) * Normal());
    return x < 0 ? 0 : static_cast<uint32_t>(x);
  }
  // Knuth: multiply uniforms until the product falls below e^-mean.
  const double limit = std::exp(-mean);
  uint32_t k = 0;
  double p = Uniform();
  while (p > limit) {
    ++k;
    p *= Uniform();
  }
  return k;
}

}  // namespace dz::sim
