#include "engine/circle_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

#include "engine/circle_samples.h"
#include "engine/ink_words.h"
#include "engine/ring_count.h"

namespace markwise {

namespace {

// Centres keep 25 pixels from the left and bottom edges and 24 from the right
// and top ones (x = 25 .. W-25, y = 25 .. H-25).
constexpr std::int32_t kMargin = 25;
constexpr std::int32_t kEnoughHits = 100;
constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

std::int32_t SweepHits(const InkWords& ink, const CircleSamples& samples, std::int32_t x,
                       std::int32_t y) {
  std::int32_t hits = 0;
  for (const SweepStage& stage : kSweepStages) {
    if (hits < stage.entryMark) break;
    for (int i = stage.first; i < stage.end; ++i) {
      if (ink.Ink(samples.X(x, i), samples.Y(y, i))) ++hits;
    }
  }
  return hits;
}

bool FirstStageFixed(const CircleSamples& samples, const InkGrid& grid) {
  for (int i = kSweepStages[0].first; i < kSweepStages[0].end; ++i) {
    if (!samples.FixedOffset(i)) return false;
  }
  return grid.W() < CircleSamples::kFixedOffsetLimit && grid.H() < CircleSamples::kFixedOffsetLimit;
}

// The first stage for 64 centres at once: of the centres in `open` (columns
// x0 .. x0+63 of row y), those with at least two of the four points on ink,
// the mark for going on to the second stage. Every other centre is out.
std::uint64_t FirstStagePass(const InkWords& ink, const CircleSamples& samples, bool fixed,
                             std::int64_t x0, std::int64_t y, std::uint64_t open) {
  if (!fixed) return open;
  const auto point = [&](int i) { return ink.Bits64(x0 + samples.Dx(i), y + samples.Dy(i)); };
  const std::uint64_t a = point(0), b = point(1), c = point(2), d = point(3);
  return open & ((a & b) | (c & d) | ((a | b) & (c | d)));
}

// Per word, the columns that may hold a centre.
std::vector<std::uint64_t> OpenColumns(const InkGrid& grid, std::int32_t wordsPerRow) {
  std::vector<std::uint64_t> open(static_cast<std::size_t>(wordsPerRow), 0);
  for (std::int32_t x = kMargin; x <= grid.W() - kMargin; ++x) {
    if (grid.EmptyColumn[static_cast<std::size_t>(x)]) continue;
    open[static_cast<std::size_t>(x / 64)] |= kTopBit >> (x % 64);
  }
  return open;
}

struct SearchRadius {
  CircleSamples samples;
  bool fixed;
};

void SearchWord(const InkGrid& grid, const InkWords& ink, const std::vector<SearchRadius>& radii,
                std::int32_t k, std::int32_t y, std::uint64_t open,
                std::vector<CircleCandidate>& found) {
  const std::int64_t x0 = std::int64_t{k} * 64;
  for (const SearchRadius& radius : radii) {
    std::uint64_t pass = FirstStagePass(ink, radius.samples, radius.fixed, x0, y, open);
    while (pass != 0) {
      const int bit = std::countl_zero(pass);
      pass &= ~(kTopBit >> bit);
      const auto x = static_cast<std::int32_t>(x0 + bit);
      const std::int32_t r = radius.samples.radius();
      const std::int32_t hits = SweepHits(ink, radius.samples, x, y);
      if (hits < kEnoughHits || !RingProfileFits(grid, x, y, r)) continue;
      found.push_back({x, y, r, hits, true});
    }
  }
}

}  // namespace

std::vector<CircleCandidate> SearchCircles(const InkGrid& grid, std::int16_t verariZize) {
  // Sampling stops at the page width: the padding bits of the stored rows
  // never count as ink, and points beyond the page read as white.
  const InkWords ink(grid.page, grid.W());
  std::vector<SearchRadius> radii;
  for (std::int32_t r = verariZize - 1; r <= verariZize + 1; ++r) {
    CircleSamples samples(r);
    const bool fixed = FirstStageFixed(samples, grid);
    radii.push_back({samples, fixed});
  }
  const std::vector<std::uint64_t> open = OpenColumns(grid, ink.WordsPerRow());
  std::vector<CircleCandidate> found;
  // Row by row, 64 columns at a time; the scan order is restored below.
  for (std::int32_t y = kMargin; y <= grid.H() - kMargin; ++y) {
    if (grid.EmptyRow[static_cast<std::size_t>(y)]) continue;
    for (std::int32_t k = 0; k < ink.WordsPerRow(); ++k) {
      const std::uint64_t centres = open[static_cast<std::size_t>(k)] & ~ink.Word(k, y);
      if (centres != 0) SearchWord(grid, ink, radii, k, y, centres, found);
    }
  }
  std::sort(found.begin(), found.end(), [](const CircleCandidate& a, const CircleCandidate& b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.r < b.r;
  });
  return found;
}

bool RingProfileFits(const InkGrid& grid, std::int32_t x, std::int32_t y, std::int32_t r) {
  const auto count = [&](std::int32_t s) {
    return static_cast<double>(RingCount(x, y, s, grid.page));
  };
  const double c0 = count(r);
  const bool insideClear =
      count(r - 2) <= 0.2 * c0 || count(r - 3) <= 0.1 * c0 || count(r - 4) <= 0.05 * c0;
  if (!insideClear) return false;
  return count(r + 2) <= 0.55 * c0 || count(r + 3) <= 0.44 * c0 || count(r + 4) <= 0.33 * c0;
}

void MergeCandidates(std::vector<CircleCandidate>& candidates) {
  // Only valid places take part, so they are kept in a list of their own, in
  // increasing order; a place marked not valid never becomes valid again.
  std::vector<std::size_t> valid, stillValid;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    stillValid.clear();
    for (const std::size_t j : valid) {
      CircleCandidate& earlier = candidates[j];
      CircleCandidate& current = candidates[i];
      const bool near = std::abs(std::int64_t{earlier.x} - current.x) <= 1 &&
                        std::abs(std::int64_t{earlier.y} - current.y) <= 1;
      if (!near) {
        stillValid.push_back(j);
        continue;
      }
      if (earlier.hits > current.hits) std::swap(earlier, current);
      earlier.valid = false;
    }
    if (candidates[i].valid) stillValid.push_back(i);
    std::swap(valid, stillValid);
  }
}

std::vector<DetectedBubble> AcceptCandidates(const std::vector<CircleCandidate>& candidates) {
  std::vector<DetectedBubble> accepted;
  for (const CircleCandidate& c : candidates) {
    if (!c.valid) continue;
    const auto overlaps = [&c](const DetectedBubble& b) {
      return std::abs(std::int64_t{c.x} - b.x) < c.r && std::abs(std::int64_t{c.y} - b.y - 1) < c.r;
    };
    if (std::none_of(accepted.begin(), accepted.end(), overlaps))
      accepted.push_back({c.x, c.y, c.r});
  }
  return accepted;
}

}  // namespace markwise
