// The simulated instrument's random source: a small generator of our own, so
// the same seed gives the same history, impulses and line faults on every
// machine and standard library.
#pragma once
#include <cstdint>

namespace dz::sim {

class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}

  uint64_t Next();
  // Uniform in [0, 1).
  double Uniform();
  // Uniform integer in [lo, hi]; lo when hi < lo.
  int Between(int lo, int hi);
  // Standard normal.
  double Normal();
  // Exponential with the given mean.
  double Exponential(double mean);
  // Poisson-distributed count with the given mean (normal approximation for
  // large means); 0 for a mean of 0 or less.
  uint32_t Poisson(double mean);

 private:
  uint64_t state_;
};

}  // namespace dz::sim
