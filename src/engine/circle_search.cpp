#include "engine/circle_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "engine/circle_samples.h"
#include "engine/ink_words.h"
#include "engine/numeric.h"

namespace markwise {

namespace {

// Centres keep 25 pixels from the left and bottom edges and 24 from the right
// and top ones (x = 25 .. W-25, y = 25 .. H-25).
constexpr std::int32_t kMargin = 25;
constexpr std::int32_t kEnoughHits = 100;
constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

// Within the margin, every sample point of a radius up to 25 lies on the page,
// one column right of it or one row above it, where InkWords reads without
// bounds checks. Larger radii take the checked reads.
constexpr std::int32_t kNearRadius = kMargin;

// The ring count on the grid exactly as defined, pixel by pixel: the square
// clipped to the page, distances from the middle of what is left. Only for
// squares the page edge cuts, and for radii too large for RingProfiler.
std::int32_t ClippedRingCount(const InkGrid& grid, std::int32_t cx, std::int32_t cy,
                              std::int32_t r) {
  if (r < 0) return 0;
  const std::int32_t x0 = std::max(0, cx - r), x1 = std::min(grid.W() - 1, cx + r);
  const std::int32_t y0 = std::max(0, cy - r), y1 = std::min(grid.H() - 1, cy + r);
  const double midX = (x1 - x0) / 2.0, midY = (y1 - y0) / 2.0;
  std::int32_t count = 0;
  for (std::int32_t py = y0; py <= y1; ++py) {
    const double dy = RoundHalfEven((py - y0) - midY);
    for (std::int32_t px = x0; px <= x1; ++px) {
      if (!grid.Ink(px, py)) continue;
      const double dx = RoundHalfEven((px - x0) - midX);
      if (RoundHalfEven(std::sqrt(dx * dx + dy * dy)) == r) ++count;
    }
  }
  return count;
}

// The rings r-4 .. r+4 of a centre decide whether a circle stands clear of
// other ink. Where the square of radius R = |r|+4 lies inside the page, every
// ring is measured from the centre itself, so one pass over the square's ink
// sorts it by rounded distance; R <= 31 keeps a row of the square in 64 bits.
class RingProfiler {
 public:
  explicit RingProfiler(std::int32_t largestRadius) : reach_(std::abs(largestRadius) + 4) {
    if (reach_ > kMaxReach) return;
    side_ = 2 * reach_ + 1;
    distance_.resize(static_cast<std::size_t>(side_ * side_));
    for (std::int32_t dy = -reach_; dy <= reach_; ++dy) {
      for (std::int32_t dx = -reach_; dx <= reach_; ++dx) {
        const double d = RoundHalfEven(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
        distance_[Index(dx, dy)] = static_cast<std::uint8_t>(d);
      }
    }
  }

  using Rings = std::array<std::int32_t, 64>;  // ink pixels by rounded distance

  // The rings of every searched radius around (x, y) at once, when the
  // largest square lies inside the page.
  std::optional<Rings> SortedRings(const InkGrid& grid, std::int32_t x, std::int32_t y) const {
    if (!Sortable(grid, x, y, reach_)) return std::nullopt;
    return SortByDistance(grid.ink, x, y, reach_);
  }

  // sorted: SortedRings of the same centre, if it had them.
  bool Fits(const InkGrid& grid, std::int32_t x, std::int32_t y, std::int32_t r,
            const std::optional<Rings>& sorted) const {
    std::optional<Rings> own;
    const std::int32_t reach = std::abs(r) + 4;
    if (!sorted && Sortable(grid, x, y, reach)) own = SortByDistance(grid.ink, x, y, reach);
    const Rings* rings = sorted ? &*sorted : own ? &*own : nullptr;
    const auto count = [&](std::int32_t s) {
      if (s < 0) return 0.0;
      return static_cast<double>(rings != nullptr ? (*rings)[static_cast<std::size_t>(s)]
                                                  : ClippedRingCount(grid, x, y, s));
    };
    const double c0 = count(r);
    const bool insideClear =
        count(r - 2) <= 0.2 * c0 || count(r - 3) <= 0.1 * c0 || count(r - 4) <= 0.05 * c0;
    if (!insideClear) return false;
    return count(r + 2) <= 0.55 * c0 || count(r + 3) <= 0.44 * c0 || count(r + 4) <= 0.33 * c0;
  }

 private:
  static constexpr std::int32_t kMaxReach = 31;

  bool Sortable(const InkGrid& grid, std::int32_t x, std::int32_t y, std::int32_t reach) const {
    return reach <= reach_ && reach_ <= kMaxReach && x - reach >= 0 && x + reach <= grid.W() - 1 &&
           y - reach >= 0 && y + reach <= grid.H() - 1;
  }

  std::size_t Index(std::int32_t dx, std::int32_t dy) const {
    return static_cast<std::size_t>((dy + reach_) * side_ + dx + reach_);
  }

  // Ink pixels of the square around (x, y) by rounded distance from it.
  Rings SortByDistance(const InkWords& ink, std::int32_t x, std::int32_t y,
                       std::int32_t reach) const {
    Rings rings{};
    const std::uint64_t square = ~std::uint64_t{0} << (63 - 2 * reach);
    for (std::int32_t dy = -reach; dy <= reach; ++dy) {
      std::uint64_t bits = ink.Bits64Near(x - reach, y + dy) & square;
      const std::uint8_t* distances = distance_.data() + Index(-reach, dy);
      while (bits != 0) {
        const int lane = std::countl_zero(bits);
        bits &= ~(kTopBit >> lane);
        ++rings[distances[lane]];
      }
    }
    return rings;
  }

  std::int32_t reach_;
  std::int32_t side_ = 0;
  std::vector<std::uint8_t> distance_;
};

// One searched radius with its sample points in the form the sweep reads them.
struct SearchRadius {
  SearchRadius(std::int32_t radius, const InkGrid& grid) : samples(radius) {
    near = std::abs(radius) <= kNearRadius && grid.W() < CircleSamples::kFixedOffsetLimit &&
           grid.H() < CircleSamples::kFixedOffsetLimit;
    const CircleSamples& s = samples;
    bool fixed = true;
    for (int i = 0; i < 8; ++i) fixed = fixed && s.FixedOffset(i);
    const std::int32_t r = radius;
    const bool axial = s.Dx(0) == r && s.Dy(0) == 0 && s.Dx(1) == 0 && s.Dy(1) == r &&
                       s.Dx(2) == -r && s.Dy(2) == 0 && s.Dx(3) == 0 && s.Dy(3) == -r;
    wordWise = near && fixed && axial;
    for (std::size_t i = 0; i < kSweepPoints; ++i) {
      dx[i] = s.Dx(static_cast<int>(i));
      rowStep[i] = s.Dy(static_cast<int>(i)) * grid.ink.Stride();
      fixedPoint[i] = s.FixedOffset(static_cast<int>(i));
    }
    for (std::size_t stage = 0; stage < kSweepStages.size(); ++stage) {
      stageFixed[stage] = true;
      for (int i = kSweepStages[stage].first; i < kSweepStages[stage].end; ++i) {
        stageFixed[stage] = stageFixed[stage] && s.FixedOffset(i);
      }
    }
  }

  CircleSamples samples;
  bool near = false;      // sample points read without bounds checks
  bool wordWise = false;  // the first two stages run on 64 centres at once
  std::array<std::int32_t, kSweepPoints> dx{};
  std::array<std::int32_t, kSweepPoints> rowStep{};  // dy in words of InkWords
  std::array<bool, kSweepPoints> fixedPoint{};
  std::array<bool, kSweepStages.size()> stageFixed{};
};

// The points of one stage that lie at fixed offsets from the centre.
std::int32_t FixedStageHits(const SearchRadius& radius, const std::uint64_t* centre, std::int32_t x,
                            const SweepStage& stage) {
  std::int32_t hits = 0;
  for (auto p = static_cast<std::size_t>(stage.first); p < static_cast<std::size_t>(stage.end);
       ++p) {
    const std::int32_t px = x + radius.dx[p];
    hits +=
        static_cast<std::int32_t>(centre[radius.rowStep[p] + (px >> 6)] >> (63 - (px & 63)) & 1);
  }
  return hits;
}

// The sweep of one centre from the given stage on, with the hits so far: a
// stage runs only when the hits reach its entry mark.
std::int32_t Sweep(const InkWords& ink, const SearchRadius& radius, std::int32_t x, std::int32_t y,
                   std::int32_t hits, std::size_t fromStage) {
  const CircleSamples& s = radius.samples;
  for (std::size_t stage = fromStage; stage < kSweepStages.size(); ++stage) {
    if (hits < kSweepStages[stage].entryMark) break;
    if (radius.near && radius.stageFixed[stage]) {
      hits += FixedStageHits(radius, ink.Row(y), x, kSweepStages[stage]);
      continue;
    }
    for (int i = kSweepStages[stage].first; i < kSweepStages[stage].end; ++i) {
      const std::int64_t px = s.X(x, i), py = s.Y(y, i);
      if (radius.near) {
        hits += ink.InkNear(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)) ? 1 : 0;
      } else {
        hits += ink.Ink(px, py) ? 1 : 0;
      }
    }
  }
  return hits;
}

// The sample points of the first two stages as masks over the 64 centres of
// a word: 0, 90, 180 and 270 degrees, then 45, 135, 225 and 315.
struct FirstStages {
  std::array<std::uint64_t, 8> points{};

  std::int32_t HitsOf(int lane) const {
    std::int32_t hits = 0;
    for (const std::uint64_t p : points) hits += static_cast<std::int32_t>(p >> (63 - lane) & 1);
    return hits;
  }
};

// Per word, the columns that may hold a centre.
std::vector<std::uint64_t> OpenColumns(const InkGrid& grid) {
  std::vector<std::uint64_t> open(static_cast<std::size_t>(grid.ink.WordsPerRow()), 0);
  for (std::int32_t x = kMargin; x <= grid.W() - kMargin; ++x) {
    if (grid.EmptyColumn[static_cast<std::size_t>(x)]) continue;
    open[static_cast<std::size_t>(x / 64)] |= kTopBit >> (x % 64);
  }
  return open;
}

class Search {
 public:
  Search(const InkGrid& grid, std::int16_t verariZize)
      : grid_(grid),
        profiler_(std::max(std::abs(verariZize - 1), std::abs(verariZize + 1))),
        radii_{SearchRadius(verariZize - 1, grid), SearchRadius(verariZize, grid),
               SearchRadius(verariZize + 1, grid)} {}

  // Row by row, 64 columns at a time; the caller restores the scan order.
  std::vector<CircleCandidate> Run() {
    const std::vector<std::uint64_t> open = OpenColumns(grid_);
    for (std::int32_t y = kMargin; y <= grid_.H() - kMargin; ++y) {
      if (!grid_.EmptyRow[static_cast<std::size_t>(y)]) SearchRow(y, open);
    }
    return std::move(found_);
  }

 private:
  void SearchRow(std::int32_t y, const std::vector<std::uint64_t>& open) {
    const InkWords& ink = grid_.ink;
    const std::uint64_t* row = ink.Row(y);
    std::array<const std::uint64_t*, 3> above{}, below{};
    for (std::size_t i = 0; i < radii_.size(); ++i) {
      if (!radii_[i].wordWise) continue;
      above[i] = ink.Row(y + radii_[i].samples.radius());
      below[i] = ink.Row(y - radii_[i].samples.radius());
    }
    for (std::int32_t k = 0; k < ink.WordsPerRow(); ++k) {
      const std::uint64_t centres = open[static_cast<std::size_t>(k)] & ~row[k];  // white ones
      if (centres == 0) continue;
      // With no ink within 64 columns on the centre row, only the points
      // straight above and below can score.
      const bool quiet = (row[k - 1] | row[k] | row[k + 1]) == 0;
      // Which centres of the word go on to the third stage, per radius; the
      // points of the first two stages are kept in word_ only for those.
      std::array<std::uint64_t, 3> third{};
      for (std::size_t i = 0; i < radii_.size(); ++i) {
        const SearchRadius& radius = radii_[i];
        if (!radius.wordWise) {
          ForEachLane(centres,
                      [&](int lane) { TryCentre(radius, k * 64 + lane, y, 0, 0, nullptr); });
          continue;
        }
        const std::uint64_t c = above[i][k], d = below[i][k];
        if (quiet) {
          if ((centres & c & d) != 0) third[i] = SecondStage(i, k, y, centres, {0, c, 0, d});
          continue;
        }
        const std::int32_t r = radius.samples.radius();
        const std::uint64_t a = ink.Bits64Near(k * 64 + r, y), b = ink.Bits64Near(k * 64 - r, y);
        if ((centres & ((a & b) | (c & d) | ((a | b) & (c | d)))) != 0) {
          third[i] = SecondStage(i, k, y, centres, {a, c, b, d});
        }
      }
      if ((third[0] | third[1] | third[2]) != 0) FinishWord(k, y, third);
    }
  }

  // Centres with at least two of the four first points on ink go on to the
  // second stage; those with three hits after it, to the rest of the sweep.
  // Returns the centres going on; their points are left in word_[i].
  std::uint64_t SecondStage(std::size_t i, std::int32_t k, std::int32_t y, std::uint64_t centres,
                            const std::array<std::uint64_t, 4>& first) {
    const SearchRadius& radius = radii_[i];
    const auto [a, c, b, d] = first;
    const std::uint64_t ab = a & b, cd = c & d;
    const std::uint64_t two = centres & (ab | cd | ((a | b) & (c | d)));
    const std::uint64_t three = (ab & (c | d)) | (cd & (a | b));
    const CircleSamples& p = radius.samples;
    FirstStages& stages = word_[i];
    stages.points = {a, c, b, d, 0, 0, 0, 0};
    for (int n = 4; n < 8; ++n) {
      stages.points[static_cast<std::size_t>(n)] =
          grid_.ink.Bits64Near(k * 64 + p.Dx(n), y + p.Dy(n));
    }
    const std::uint64_t second =
        stages.points[4] | stages.points[5] | stages.points[6] | stages.points[7];
    return two & (three | second);
  }

  // The rest of the sweep, centre by centre; a centre scoring at more than
  // one radius has its rings sorted once.
  void FinishWord(std::int32_t k, std::int32_t y, const std::array<std::uint64_t, 3>& third) {
    ForEachLane(third[0] | third[1] | third[2], [&](int lane) {
      RingCache rings;
      for (std::size_t i = 0; i < radii_.size(); ++i) {
        if ((third[i] & (kTopBit >> lane)) == 0) continue;
        TryCentre(radii_[i], k * 64 + lane, y, word_[i].HitsOf(lane), 2, &rings);
      }
    });
  }

  template <typename Visit>
  static void ForEachLane(std::uint64_t lanes, Visit visit) {
    while (lanes != 0) {
      const int lane = std::countl_zero(lanes);
      lanes &= ~(kTopBit >> lane);
      visit(lane);
    }
  }

  struct RingCache {
    bool tried = false;
    std::optional<RingProfiler::Rings> rings;
  };

  void TryCentre(const SearchRadius& radius, std::int32_t x, std::int32_t y, std::int32_t hits,
                 std::size_t fromStage, RingCache* cache) {
    hits = Sweep(grid_.ink, radius, x, y, hits, fromStage);
    if (hits < kEnoughHits) return;
    const std::int32_t r = radius.samples.radius();
    static const std::optional<RingProfiler::Rings> kNone;
    if (cache != nullptr && !cache->tried) {
      cache->rings = profiler_.SortedRings(grid_, x, y);
      cache->tried = true;
    }
    if (!profiler_.Fits(grid_, x, y, r, cache != nullptr ? cache->rings : kNone)) return;
    found_.push_back({x, y, r, hits, true});
  }

  const InkGrid& grid_;
  RingProfiler profiler_;
  std::array<SearchRadius, 3> radii_;
  std::array<FirstStages, 3> word_;  // the first two stages of the current word
  std::vector<CircleCandidate> found_;
};

}  // namespace

std::vector<CircleCandidate> SearchCircles(const InkGrid& grid, std::int16_t verariZize) {
  std::vector<CircleCandidate> found = Search(grid, verariZize).Run();
  std::sort(found.begin(), found.end(), [](const CircleCandidate& a, const CircleCandidate& b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.r < b.r;
  });
  return found;
}

void MergeCandidates(std::vector<CircleCandidate>& candidates) {
  // Only valid places take part, so they are kept in a list of their own, in
  // increasing order; a place marked not valid never becomes valid again, and
  // a valid place still holds its own record. In the scan order the records
  // come sorted by column, so the valid places before i are too, and those
  // more than one column left of candidate i come first and can never match
  // it: the comparisons start after them.
  const bool byColumn =
      std::is_sorted(candidates.begin(), candidates.end(),
                     [](const CircleCandidate& a, const CircleCandidate& b) { return a.x < b.x; });
  std::vector<std::size_t> valid, stillValid;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    auto first = valid.begin();
    if (byColumn) {
      first = std::partition_point(valid.begin(), valid.end(), [&](std::size_t j) {
        return std::int64_t{candidates[j].x} < std::int64_t{candidates[i].x} - 1;
      });
    }
    stillValid.clear();
    for (auto j = first; j != valid.end(); ++j) {
      CircleCandidate& earlier = candidates[*j];
      CircleCandidate& current = candidates[i];
      const bool near = std::abs(std::int64_t{earlier.x} - current.x) <= 1 &&
                        std::abs(std::int64_t{earlier.y} - current.y) <= 1;
      if (!near) {
        stillValid.push_back(*j);
        continue;
      }
      if (earlier.hits > current.hits) std::swap(earlier, current);
      earlier.valid = false;
    }
    valid.erase(first, valid.end());
    valid.insert(valid.end(), stillValid.begin(), stillValid.end());
    if (candidates[i].valid) valid.push_back(i);
  }
}

std::vector<DetectedBubble> AcceptCandidates(const std::vector<CircleCandidate>& candidates) {
  std::vector<DetectedBubble> accepted;
  for (const CircleCandidate& c : candidates) {
    if (!c.valid) continue;
    const auto overlaps = [&c](const DetectedBubble& b) {
      return std::abs(std::int64_t{c.x} - b.x) < c.r && std::abs(std::int64_t{c.y} - b.y - 1) < c.r;
    };
    if (std::none_of(accepted.begin(), accepted.end(), overlaps)) {
      accepted.push_back({c.x, c.y, c.r});
    }
  }
  return accepted;
}

}  // namespace markwise
