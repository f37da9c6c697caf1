#include "data/dose.h"

#include <cmath>
#include <limits>

#include "text/format.h"

namespace dz {
namespace {

// Divisors of the two units: 262144 impulses per mR at C = 1 for the older
// firmware, 26214 per uSv from firmware 120 on.
constexpr double kMrDivisor = 262144.0;
constexpr double kUsvDivisor = 26214.0;

// n x C in 64 bits: exact for every 32-bit count and every byte C, so the
// 24-bit counts of the instrument never overflow whatever C holds.
double Dose(uint8_t factorC, int32_t n, double divisor) {
  const int64_t product = int64_t{n} * factorC;
  return static_cast<double>(product) / divisor;
}

// round(v x divisor / C), halves away from zero, held to the 32-bit range.
// C = 0 means no impulse count stands for any dose: the result is 0, which the
// calibration view shows as it is.
int32_t Impulses(uint8_t c, double v, double divisor) {
  if (c == 0 || std::isnan(v)) return 0;
  const double impulses = std::round(v * divisor / static_cast<double>(c));
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  constexpr double kMin = std::numeric_limits<int32_t>::min();
  if (impulses >= kMax) return std::numeric_limits<int32_t>::max();
  if (impulses <= kMin) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(impulses);
}

}  // namespace

uint8_t FactorC(const EeImage& image) {
  return image[ee::kFactorC];
}

double ImpulsesToMr(uint8_t factorC, int32_t n) {
  return Dose(factorC, n, kMrDivisor);
}

double ImpulsesToUsv(uint8_t factorC, int32_t n) {
  return Dose(factorC, n, kUsvDivisor);
}

int32_t MrToImpulses(uint8_t factorC, double v) {
  return Impulses(factorC, v, kMrDivisor);
}

int32_t UsvToImpulses(uint8_t factorC, double v) {
  return Impulses(factorC, v, kUsvDivisor);
}

std::string SourceLabelFor(uint8_t k) {
  switch (k) {
    case 0:
      return "background";
    case 1:
      return "Cs137";
    case 2:
      return "Heimann 140kV";
    case 3:
      return "dijag. rengen";
    case 4:
      return "Co60";
    case 5:
      return "air kerma";
    case 6:
      return "Hp(10)";
    default:
      break;
  }
  // Codes 7 to 10 have no source of their own; name the code, so the screen
  // never repeats the label of another instrument read before.
  if (k <= 10) return "kod izvora " + FormatInt(k);
  return "X-ray " + FormatInt(k, 4) + "kV";
}

}  // namespace dz
