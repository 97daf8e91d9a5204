#include "formgen/seeded_random.h"

#include <cmath>
#include <limits>

namespace markwise::formgen {

double SeededRandom::Uniform() {
  return static_cast<double>(engine_() >> 11) * 0x1.0p-53;  // 53 random bits
}

int SeededRandom::Between(int low, int high) {
  if (high <= low) return low;
  const double span = static_cast<double>(high) - static_cast<double>(low) + 1.0;
  return low + static_cast<int>(std::floor(Uniform() * span));
}

double SeededRandom::Between(double low, double high) {
  return low + Uniform() * (high - low);
}

std::uint64_t SeededRandom::Failures(double p) {
  if (p >= 1.0) return 0;
  const double u = 1.0 - Uniform();  // (0, 1], so the logarithm is finite
  const double failures = std::floor(std::log(u) / std::log1p(-p));
  constexpr double kMost = 1.8e19;  // below the largest 64-bit value
  return failures >= kMost ? std::numeric_limits<std::uint64_t>::max()
                           : static_cast<std::uint64_t>(failures);
}

double SeededRandom::Normal() {
  // Four 16-bit uniform numbers from one draw; their sum has mean 2 and
  // variance 1/3.
  const std::uint64_t bits = engine_();
  double sum = 0;
  for (int k = 0; k < 4; ++k) sum += static_cast<double>((bits >> (16 * k)) & 0xFFFFu) + 0.5;
  constexpr double kSqrt3 = 1.7320508075688772;
  return (sum / 65536.0 - 2.0) * kSqrt3;
}

std::uint64_t MixSeed(std::uint64_t seed, std::uint64_t index) {
  // splitmix64 of the pair
  std::uint64_t z = seed + 0x9e3779b97f4a7c15ull * (index + 1);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

}  // namespace markwise::formgen
