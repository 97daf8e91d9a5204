#pragma once

#include <cstdint>
#include <random>

namespace markwise::formgen {

// Random numbers that depend on the seed alone: the engine's sequence is fixed
// by the language standard and the conversions below are our own rather than a
// standard library's distributions, so a seed gives the same pages whichever
// library the program is built with.
class SeededRandom {
 public:
  explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}

  // Uniform in [0, 1).
  double Uniform();
  // Uniform integer in [low, high]; low when high < low.
  int Between(int low, int high);
  // Uniform real in [low, high).
  double Between(double low, double high);
  // Number of failures before the first success of trials that succeed with
  // probability p (0 < p <= 1).
  std::uint64_t Failures(double p);
  // Nearly normal, with mean 0 and standard deviation 1: the sum of four
  // uniform numbers, scaled, so never beyond 3.47. Pages need many of these
  // and no tails.
  double Normal();

 private:
  std::mt19937_64 engine_;
};

// A seed for item `index` of a series started from `seed`, so that neighbouring
// items do not get related sequences.
std::uint64_t MixSeed(std::uint64_t seed, std::uint64_t index);

}  // namespace markwise::formgen
