#include "engine/analysis/circle_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "engine/analysis/circle_samples.h"
#include "engine/analysis/ink_words.h"
#include "engine/analysis/numeric.h"
#include "engine/analysis/popcount_clones.h"
#include "engine/analysis/ring_profile.h"

namespace markwise {

namespace {

// Centres keep 25 pixels from the left and bottom edges and 24 from the right
// and top ones (x = 25 .. W-25, y = 25 .. H-25).
constexpr std::int32_t kMargin = 25;
constexpr std::int32_t kEnoughHits = 100;
// Of the first eight sample points, as many on ink as beside a bar: fewer
// mostly fail the sweep early.
constexpr std::int32_t kOneSided = 4;
constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

// Within the margin, every sample point of a radius up to 25 lies on the page,
// one column right of it or one row above it, where InkWords reads without
// bounds checks. Larger radii take the checked reads.
constexpr std::int32_t kNearRadius = kMargin;

// Points of the long stages read from a CentreWindow: one of its rows and
// the points' bits there. A pixel that several points of a stage share (a
// small circle has fewer pixels than points) is in as many of a stage's
// masks, so that each point counts.
struct WindowMask {
  std::uint8_t row;
  std::uint64_t bits;
};

// The rows around one centre as 64-bit windows starting `reach` columns left
// of it. Built once a centre reaches the long stages of the sweep at any
// radius, so that a stage's points on one row are counted at once instead of
// each finding its word and bit again.
class CentreWindow {
 public:
  // Reaches up to the near radius keep every row inside the page's words.
  void Build(const InkWords& ink, std::int32_t x, std::int32_t y, std::int32_t reach) {
    for (std::int32_t dy = -reach; dy <= reach; ++dy) {
      const std::int32_t row = dy + reach;  // never negative
      rows_[static_cast<std::size_t>(row)] = ink.Bits64Near(x - reach, y + dy);
    }
    built_ = true;
  }
  bool Built() const { return built_; }
  std::int32_t Hits(const WindowMask& m) const { return std::popcount(rows_[m.row] & m.bits); }

 private:
  bool built_ = false;
  std::array<std::uint64_t, 2 * kNearRadius + 1> rows_;
};

constexpr std::size_t kThirdStagePoints =
    static_cast<std::size_t>(kSweepStages[2].end - kSweepStages[2].first);

// From this stage on, a centre's points are read from its CentreWindow.
constexpr std::size_t kWindowStage = 3;

// rnd(c + v) for an offset v on (or a rounding error away from) a half, as
// CircleSamples places such a coordinate, for centre coordinates 0 ..
// coordinates. Each is worked out on first use and kept: the search asks for
// the same few columns and rows many times, but for only a few of them.
class LiteralPlaces {
 public:
  LiteralPlaces(double v, std::int32_t coordinates)
      : v_(v), places_(static_cast<std::size_t>(coordinates) + 1, kUnknown) {}
  double Offset() const { return v_; }
  std::int32_t At(std::int32_t c) const {
    std::int32_t& place = places_[static_cast<std::size_t>(c)];
    if (place == kUnknown) place = static_cast<std::int32_t>(RoundHalfEven(c + v_));
    return place;
  }

 private:
  static constexpr std::int32_t kUnknown = INT32_MIN;
  double v_;
  mutable std::vector<std::int32_t> places_;  // the cache of a const search
};

// One searched radius with its sample points in the form the sweep reads them.
struct SearchRadius {
  SearchRadius(std::int32_t radius, const InkGrid& grid, std::int32_t windowReach)
      : samples(radius) {
    near = std::abs(radius) <= kNearRadius && grid.W() < CircleSamples::kFixedOffsetLimit &&
           grid.H() < CircleSamples::kFixedOffsetLimit;
    const CircleSamples& s = samples;
    bool fixed = true;
    for (int i = 0; i < 8; ++i) fixed = fixed && s.FixedOffset(i);
    const std::int32_t r = radius;
    const bool axial = s.Dx(0) == r && s.Dy(0) == 0 && s.Dx(1) == 0 && s.Dy(1) == r &&
                       s.Dx(2) == -r && s.Dy(2) == 0 && s.Dx(3) == 0 && s.Dy(3) == -r;
    wordWise = near && fixed && axial && radius > 0;
    windowed = near && windowReach <= kNearRadius && std::abs(radius) <= windowReach;
    for (std::size_t i = 0; i < kSweepPoints; ++i) {
      dx[i] = s.Dx(static_cast<int>(i));
      rowStep[i] = s.Dy(static_cast<int>(i)) * grid.ink.Stride();
      // A point that is not fixed still reads on the page at its rounded
      // offset; fixedBit leaves that read out.
      fixedBit[i] = s.FixedOffset(static_cast<int>(i)) ? 1 : 0;
    }
    for (std::size_t stage = 0; stage < kSweepStages.size(); ++stage) {
      stageFixed[stage] = true;
      for (int i = kSweepStages[stage].first; i < kSweepStages[stage].end; ++i) {
        stageFixed[stage] = stageFixed[stage] && s.FixedOffset(i);
      }
    }
    if (near) ListLiteralPoints(std::max(grid.W(), grid.H()));
    if (windowed) ListWindowPoints(windowReach);
  }

  // A literal coordinate depends on nothing but the centre's coordinate and
  // the unrounded offset, so points sharing an offset share one table.
  void ListLiteralPoints(std::int32_t coordinates) {
    const auto table = [&](double v) {
      const auto same = [v](const LiteralPlaces& places) { return places.Offset() == v; };
      const auto found = std::find_if(literalPlaces.begin(), literalPlaces.end(), same);
      if (found != literalPlaces.end()) {
        return static_cast<std::int32_t>(found - literalPlaces.begin());
      }
      literalPlaces.emplace_back(v, coordinates);
      return static_cast<std::int32_t>(literalPlaces.size() - 1);
    };
    for (std::size_t stage = 0; stage < kSweepStages.size(); ++stage) {
      for (int i = kSweepStages[stage].first; i < kSweepStages[stage].end; ++i) {
        if (samples.FixedOffset(i)) continue;
        LiteralPoint& p = literalPoints[stage].emplace_back();
        p.dx = samples.Dx(i);
        p.dy = samples.Dy(i);
        if (samples.LiteralX(i)) p.xPlaces = table(samples.ExactDx(i));
        if (samples.LiteralY(i)) p.yPlaces = table(samples.ExactDy(i));
      }
    }
  }

  void ListWindowPoints(std::int32_t reach) {
    for (std::size_t stage = kWindowStage; stage < kSweepStages.size(); ++stage) {
      // Per row of the window, the points' bits, a shared pixel's bit again
      // in the next mask of that row for each further point on it.
      std::vector<std::vector<std::uint64_t>> rows(2 * static_cast<std::size_t>(reach) + 1);
      for (int i = kSweepStages[stage].first; i < kSweepStages[stage].end; ++i) {
        if (!samples.FixedOffset(i)) continue;
        const std::int32_t row = samples.Dy(i) + reach;  // never negative
        std::vector<std::uint64_t>& masks = rows[static_cast<std::size_t>(row)];
        const std::uint64_t bit = std::uint64_t{1} << (63 - (samples.Dx(i) + reach));
        std::size_t layer = 0;
        while (layer < masks.size() && (masks[layer] & bit) != 0) ++layer;
        if (layer == masks.size()) masks.push_back(0);
        masks[layer] |= bit;
      }
      for (std::size_t row = 0; row < rows.size(); ++row) {
        for (const std::uint64_t bits : rows[row]) {
          windowMasks[stage].push_back({static_cast<std::uint8_t>(row), bits});
        }
      }
    }
  }

  CircleSamples samples;
  bool near = false;      // sample points read without bounds checks
  bool wordWise = false;  // the first two stages run on 64 centres at once (r 1 .. 25)
  bool windowed = false;  // the long stages read their fixed points from a CentreWindow
  std::array<std::int32_t, kSweepPoints> dx{};
  std::array<std::int32_t, kSweepPoints> rowStep{};    // dy in words of InkWords
  std::array<std::uint64_t, kSweepPoints> fixedBit{};  // 1 at a fixed offset, else 0
  std::array<bool, kSweepStages.size()> stageFixed{};
  // A point not at a fixed offset: where a coordinate of it is literal, its
  // place for each centre coordinate is in literalPlaces.
  struct LiteralPoint {
    std::int32_t dx = 0, dy = 0;
    std::int32_t xPlaces = -1, yPlaces = -1;
  };
  std::array<std::vector<LiteralPoint>, kSweepStages.size()> literalPoints;  // near radii only
  std::vector<LiteralPlaces> literalPlaces;
  std::array<std::vector<WindowMask>, kSweepStages.size()> windowMasks;  // fixed points
};

// The points of one stage that lie at fixed offsets from the centre; the
// others count nothing here.
std::int32_t FixedStageHits(const SearchRadius& radius, const std::uint64_t* centre, std::int32_t x,
                            const SweepStage& stage) {
  std::int32_t hits = 0;
  for (auto p = static_cast<std::size_t>(stage.first); p < static_cast<std::size_t>(stage.end);
       ++p) {
    const std::int32_t px = x + radius.dx[p];
    hits += static_cast<std::int32_t>(centre[radius.rowStep[p] + (px >> 6)] >> (63 - (px & 63)) &
                                      radius.fixedBit[p]);
  }
  return hits;
}

MARKWISE_POPCOUNT_CLONES std::int32_t WindowStageHits(const SearchRadius& radius,
                                                      const CentreWindow& window,
                                                      std::size_t stage) {
  std::int32_t hits = 0;
  for (const WindowMask& m : radius.windowMasks[stage]) hits += window.Hits(m);
  return hits;
}

// The points of a stage that are not at fixed offsets.
std::int32_t LiteralStageHits(const InkWords& ink, const SearchRadius& radius, std::int32_t x,
                              std::int32_t y, std::size_t stage) {
  std::int32_t hits = 0;
  for (const SearchRadius::LiteralPoint& p : radius.literalPoints[stage]) {
    const auto place = [&radius](std::int32_t table, std::int32_t c, std::int32_t offset) {
      if (table < 0) return c + offset;
      return radius.literalPlaces[static_cast<std::size_t>(table)].At(c);
    };
    hits += ink.InkNear(place(p.xPlaces, x, p.dx), place(p.yPlaces, y, p.dy)) ? 1 : 0;
  }
  return hits;
}

// The sweep of one centre from the given stage on, with the hits so far: a
// stage runs only when the hits reach its entry mark. The long stages read
// from the window, when one is given, building it on first use.
std::int32_t Sweep(const InkWords& ink, const SearchRadius& radius, std::int32_t x, std::int32_t y,
                   std::int32_t hits, std::size_t fromStage, CentreWindow* window,
                   std::int32_t windowReach) {
  const CircleSamples& s = radius.samples;
  for (std::size_t stage = fromStage; stage < kSweepStages.size(); ++stage) {
    const SweepStage& points = kSweepStages[stage];
    if (hits < points.entryMark) break;
    if (!radius.near) {
      for (int i = points.first; i < points.end; ++i) hits += ink.Ink(s.X(x, i), s.Y(y, i)) ? 1 : 0;
      continue;
    }
    if (window != nullptr && radius.windowed && stage >= kWindowStage) {
      if (!window->Built()) window->Build(ink, x, y, windowReach);
      hits += WindowStageHits(radius, *window, stage);
    } else {
      hits += FixedStageHits(radius, ink.Row(y), x, points);
    }
    if (!radius.stageFixed[stage]) hits += LiteralStageHits(ink, radius, x, y, stage);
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
  // Whether two opposite points are both on ink: never so beside a bar or
  // a block of print, whose ink lies on one side of the centre.
  bool OppositeHit(int lane) const {
    const std::uint64_t both = (points[0] & points[2]) | (points[1] & points[3]) |
                               (points[4] & points[6]) | (points[5] & points[7]);
    return (both >> (63 - lane) & 1) != 0;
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

// Which words of each row hold ink: bit k % 64 of chunk k / 64 for word k.
// Lets the search pass over the words of a row that no first-stage point can
// reach without reading them.
class WordOccupancy {
 public:
  // Rows 0 .. Rows(), the white row above the page included.
  explicit WordOccupancy(const InkWords& ink)
      : chunks_(static_cast<std::size_t>(ink.WordsPerRow() + 63) / 64),
        masks_((static_cast<std::size_t>(ink.Rows()) + 1) * chunks_) {
    for (std::int32_t y = 0; y <= ink.Rows(); ++y) {
      const std::uint64_t* row = ink.Row(y);
      for (std::size_t j = 0; j < chunks_; ++j) {
        const auto first = static_cast<std::int32_t>(j * 64);
        const std::int32_t count = std::min(64, ink.WordsPerRow() - first);
        std::uint64_t mask = 0;
        for (std::int32_t b = 0; b < count; ++b) {
          mask |= std::uint64_t{row[first + b] != 0} << b;
        }
        Row(y)[j] = mask;
      }
    }
  }
  std::size_t Chunks() const { return chunks_; }
  const std::uint64_t* Row(std::int32_t y) const {
    return masks_.data() + static_cast<std::size_t>(y) * chunks_;
  }

 private:
  std::uint64_t* Row(std::int32_t y) {
    return masks_.data() + static_cast<std::size_t>(y) * chunks_;
  }

  std::size_t chunks_;
  std::vector<std::uint64_t> masks_;
};

class Search {
 public:
  Search(const InkGrid& grid, std::int16_t verariZize)
      : grid_(grid),
        reach_(std::max(std::abs(verariZize - 1), std::abs(verariZize + 1))),
        profile_(reach_),
        radii_{SearchRadius(verariZize - 1, grid, reach_), SearchRadius(verariZize, grid, reach_),
               SearchRadius(verariZize + 1, grid, reach_)} {}

  // Row by row, 64 columns at a time; the caller restores the scan order.
  std::vector<CircleCandidate> Run() {
    const std::vector<std::uint64_t> open = OpenColumns(grid_);
    const bool wordWise =
        std::all_of(radii_.begin(), radii_.end(), [](const SearchRadius& r) { return r.wordWise; });
    std::optional<WordOccupancy> occupied;
    if (wordWise) occupied.emplace(grid_.ink);
    std::vector<std::uint64_t> words;
    for (std::int32_t y = kMargin; y <= grid_.H() - kMargin; ++y) {
      if (grid_.EmptyRow[static_cast<std::size_t>(y)]) continue;
      if (occupied) {
        ReachableWords(*occupied, y, words);
      } else {
        words.assign(static_cast<std::size_t>(grid_.ink.WordsPerRow() + 63) / 64,
                     ~std::uint64_t{0});
      }
      SearchRow(y, open, words);
    }
    return std::move(found_);
  }

 private:
  // The words of row y where a centre may have two of its first four points
  // on ink, judged by which words hold ink: the point right of a centre lies
  // in its word or the next, the point left in its word or the one before,
  // the points straight up and down in its word of rows y+r and y-r.
  void ReachableWords(const WordOccupancy& occupied, std::int32_t y,
                      std::vector<std::uint64_t>& words) const {
    const std::size_t chunks = occupied.Chunks();
    words.assign(chunks, 0);
    const std::uint64_t* row = occupied.Row(y);
    for (std::size_t j = 0; j < chunks; ++j) {
      const std::uint64_t next = j + 1 < chunks ? row[j + 1] << 63 : 0;
      const std::uint64_t before = j > 0 ? row[j - 1] >> 63 : 0;
      const std::uint64_t a = row[j] | (row[j] >> 1) | next;
      const std::uint64_t b = row[j] | (row[j] << 1) | before;
      for (const SearchRadius& radius : radii_) {
        const std::int32_t r = radius.samples.radius();
        const std::uint64_t c = occupied.Row(y + r)[j], d = occupied.Row(y - r)[j];
        words[j] |= (a & b) | (c & d) | ((a | b) & (c | d));
      }
    }
  }

  void SearchRow(std::int32_t y, const std::vector<std::uint64_t>& open,
                 const std::vector<std::uint64_t>& words) {
    const InkWords& ink = grid_.ink;
    std::array<const std::uint64_t*, 3> above{}, below{};
    for (std::size_t i = 0; i < radii_.size(); ++i) {
      if (!radii_[i].wordWise) continue;
      above[i] = ink.Row(y + radii_[i].samples.radius());
      below[i] = ink.Row(y - radii_[i].samples.radius());
    }
    for (std::size_t j = 0; j < words.size(); ++j) {
      for (std::uint64_t left = words[j]; left != 0; left &= left - 1) {
        const auto k = static_cast<std::int32_t>(j * 64) + std::countr_zero(left);
        if (k >= ink.WordsPerRow()) break;
        SearchWord(y, k, open[static_cast<std::size_t>(k)], above, below);
      }
    }
  }

  void SearchWord(std::int32_t y, std::int32_t k, std::uint64_t open,
                  const std::array<const std::uint64_t*, 3>& above,
                  const std::array<const std::uint64_t*, 3>& below) {
    const std::uint64_t* row = grid_.ink.Row(y);
    const std::uint64_t centres = open & ~row[k];  // white ones
    if (centres == 0) return;
    // With no ink within 64 columns on the centre row, only the points
    // straight above and below can score.
    const bool quiet = (row[k - 1] | row[k] | row[k + 1]) == 0;
    // Which centres of the word go on to the third stage, per radius; the
    // points of the first two stages are kept in word_ only for those.
    std::array<std::uint64_t, 3> third{};
    for (std::size_t i = 0; i < radii_.size(); ++i) {
      const SearchRadius& radius = radii_[i];
      if (!radius.wordWise) {
        ForEachLane(centres, [&](int lane) { TryCentre(radius, k * 64 + lane, y, 0, 0, nullptr); });
        continue;
      }
      const std::uint64_t c = above[i][k], d = below[i][k];
      if (quiet) {
        if ((centres & c & d) != 0) third[i] = SecondStage(i, k, y, centres, {0, c, 0, d});
        continue;
      }
      // Pixels x+r and x-r of the centre row, 0 < r < 64.
      const auto r = static_cast<unsigned>(radius.samples.radius());
      const std::uint64_t a = (row[k] << r) | (row[k + 1] >> (64 - r));
      const std::uint64_t b = (row[k - 1] << (64 - r)) | (row[k] >> r);
      if ((centres & ((a & b) | (c & d) | ((a | b) & (c | d)))) != 0) {
        third[i] = SecondStage(i, k, y, centres, {a, c, b, d});
      }
    }
    if ((third[0] | third[1] | third[2]) != 0) FinishWord(k, y, third);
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

  // The third stage for the word's centres, where its points lie at fixed
  // offsets: each point read once for the whole word. Returns the centres
  // with enough hits to go on, their hits in `hits`. Most centres that
  // reach this stage end here.
  std::uint64_t ThirdStage(std::size_t i, std::int32_t k, std::int32_t y, std::uint64_t centres,
                           std::array<std::int32_t, 64>& hits) const {
    const SearchRadius& radius = radii_[i];
    const SweepStage& stage = kSweepStages[2];
    std::array<std::uint64_t, kThirdStagePoints> points{};
    const std::uint64_t* row = grid_.ink.Row(y);
    for (std::size_t n = 0; n < points.size(); ++n) {
      const auto p = static_cast<std::size_t>(stage.first) + n;
      const std::int32_t x = k * 64 + radius.dx[p];
      const std::uint64_t* word = row + radius.rowStep[p] + (x >> 6);
      const auto shift = static_cast<unsigned>(x & 63);
      points[n] = (word[0] << shift) | ((word[1] >> 1) >> (63 - shift));
    }
    std::uint64_t going = 0;
    ForEachLane(centres, [&](int lane) {
      std::int32_t count = word_[i].HitsOf(lane);
      for (const std::uint64_t p : points) count += static_cast<std::int32_t>(p >> (63 - lane) & 1);
      if (count < kSweepStages[3].entryMark) return;
      going |= kTopBit >> lane;
      hits[static_cast<std::size_t>(lane)] = count;
    });
    return going;
  }

  // The rest of the sweep, centre by centre; a centre going on at more than
  // one radius has its window and its ring square read once.
  void FinishWord(std::int32_t k, std::int32_t y, const std::array<std::uint64_t, 3>& third) {
    std::array<std::array<std::int32_t, 64>, 3> hits;  // read only for centres going on
    std::array<std::uint64_t, 3> going{};
    std::array<std::size_t, 3> from{};
    for (std::size_t i = 0; i < radii_.size(); ++i) {
      if (third[i] == 0) continue;
      from[i] = radii_[i].stageFixed[2] ? 3 : 2;
      going[i] = from[i] == 3 ? ThirdStage(i, k, y, third[i], hits[i]) : third[i];
    }
    ForEachLane(going[0] | going[1] | going[2], [&](int lane) {
      CentreCache cache;
      for (std::size_t i = 0; i < radii_.size(); ++i) {
        if ((going[i] & (kTopBit >> lane)) == 0) continue;
        const std::int32_t first = word_[i].HitsOf(lane);
        const std::int32_t count = from[i] == 3 ? hits[i][static_cast<std::size_t>(lane)] : first;
        TryCentre(radii_[i], k * 64 + lane, y, count, from[i], &cache,
                  first < kOneSided || word_[i].OppositeHit(lane));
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

  struct CentreCache {
    CentreWindow window;
    bool tried = false;
    std::optional<RingProfile::Square> square;
  };

  // ringLike: the centre's first points lie round it, not to one side.
  void TryCentre(const SearchRadius& radius, std::int32_t x, std::int32_t y, std::int32_t hits,
                 std::size_t fromStage, CentreCache* cache, bool ringLike = true) {
    const std::int32_t r = radius.samples.radius();
    const auto fits = [&] {
      if (cache != nullptr && !cache->tried) {
        cache->square = profile_.SquareAround(grid_, x, y);
        cache->tried = true;
      }
      return profile_.Fits(grid_, x, y, r, cache != nullptr ? cache->square : std::nullopt);
    };
    // Both tests must pass, and which goes first only changes the cost. The
    // sweep rules out most centres for little, but passes those beside a bar
    // or a block of print (half a circle on ink), which the ring profile
    // rules out for less.
    if (!ringLike && !fits()) return;
    hits = Sweep(grid_.ink, radius, x, y, hits, fromStage,
                 cache != nullptr ? &cache->window : nullptr, reach_);
    if (hits < kEnoughHits) return;
    if (ringLike && !fits()) return;
    found_.push_back({x, y, r, hits, true});
  }

  const InkGrid& grid_;
  std::int32_t reach_;  // the largest radius searched
  RingProfile profile_;
  std::array<SearchRadius, 3> radii_;
  std::array<FirstStages, 3> word_;  // the first two stages of the current word
  std::vector<CircleCandidate> found_;
};

}  // namespace

namespace {

bool ByPlace(const CircleCandidate& a, const CircleCandidate& b) {
  if (a.x != b.x) return a.x < b.x;
  if (a.y != b.y) return a.y < b.y;
  return a.r < b.r;
}

// The search lists candidates row by row, so counting them into columns in
// that order leaves each column sorted but for the radii at one place; an
// insertion pass then moves those few.
void SortByPlace(std::vector<CircleCandidate>& found) {
  if (found.size() < 2) return;
  const auto [least, most] = std::minmax_element(
      found.begin(), found.end(),
      [](const CircleCandidate& a, const CircleCandidate& b) { return a.x < b.x; });
  const std::int64_t first = least->x;
  const std::int64_t columns = std::int64_t{most->x} - first + 1;
  if (columns > 4 * static_cast<std::int64_t>(found.size()) + 4096) {
    std::sort(found.begin(), found.end(), ByPlace);
    return;
  }
  std::vector<std::size_t> start(static_cast<std::size_t>(columns) + 1, 0);
  for (const CircleCandidate& c : found) ++start[static_cast<std::size_t>(c.x - first) + 1];
  for (std::size_t x = 1; x < start.size(); ++x) start[x] += start[x - 1];
  std::vector<CircleCandidate> sorted(found.size());
  for (const CircleCandidate& c : found) sorted[start[static_cast<std::size_t>(c.x - first)]++] = c;
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    for (std::size_t j = i; j > 0 && ByPlace(sorted[j], sorted[j - 1]); --j) {
      std::swap(sorted[j], sorted[j - 1]);
    }
  }
  found = std::move(sorted);
}

}  // namespace

std::vector<CircleCandidate> SearchCircles(const InkGrid& grid, std::int16_t verariZize) {
  std::vector<CircleCandidate> found = Search(grid, verariZize).Run();
  SortByPlace(found);
  return found;
}

namespace {

bool Neighbours(const CircleCandidate& a, const CircleCandidate& b) {
  return std::abs(std::int64_t{a.x} - b.x) <= 1 && std::abs(std::int64_t{a.y} - b.y) <= 1;
}

// Candidate i against the valid places `earlier`, in increasing order: each
// neighbour with more hits changes places with it, and every neighbour's place
// is marked not valid. Returns the places that stay valid.
template <typename Places>
void MergeInto(std::vector<CircleCandidate>& c, std::size_t i, const Places& earlier,
               std::vector<std::size_t>& merged) {
  for (const std::size_t j : earlier) {
    if (!Neighbours(c[j], c[i])) continue;
    merged.push_back(j);
    if (c[j].hits > c[i].hits) std::swap(c[j], c[i]);
    c[j].valid = false;
  }
}

// The same for any list: every valid place is compared.
void MergeAll(std::vector<CircleCandidate>& c) {
  std::vector<std::size_t> valid, merged;
  for (std::size_t i = 0; i < c.size(); ++i) {
    merged.clear();
    MergeInto(c, i, valid, merged);
    std::erase_if(valid, [&c](std::size_t j) { return !c[j].valid; });
    if (c[i].valid) valid.push_back(i);
  }
}

// The valid places in buckets of one column by kBandRows rows, with the
// place each was listed at: a merged record may take another's contents.
// Records only change indices, so a bucket never holds more valid places
// than the list has records in it: each gets that much room, all in one
// array. The order within a bucket does not matter: the places gathered
// are sorted before they are merged.
class PlaceBuckets {
 public:
  // Buckets for the list's places and a column and a row round them; none
  // where they would take far more room than the list.
  static std::optional<PlaceBuckets> For(const std::vector<CircleCandidate>& c) {
    std::int64_t x0 = c.front().x, x1 = x0, y0 = c.front().y, y1 = y0;
    for (const CircleCandidate& candidate : c) {
      x0 = std::min<std::int64_t>(x0, candidate.x);
      x1 = std::max<std::int64_t>(x1, candidate.x);
      y0 = std::min<std::int64_t>(y0, candidate.y);
      y1 = std::max<std::int64_t>(y1, candidate.y);
    }
    const std::int64_t columns = x1 - x0 + 3;
    const std::int64_t bands = (y1 - y0 + 2) / kBandRows + 1;
    if (columns * bands > 8 * static_cast<std::int64_t>(c.size()) + (std::int64_t{1} << 16)) {
      return std::nullopt;
    }
    return PlaceBuckets(c, x0 - 1, y0 - 1, columns, bands);
  }

  void Add(std::size_t i, std::int32_t x, std::int32_t y) {
    const std::size_t b = Bucket(x, y);
    entries_[start_[b] + size_[b]++] = {y, i};
  }
  void Remove(std::size_t i, std::int32_t x, std::int32_t y) {
    const std::size_t b = Bucket(x, y);
    Entry* begin = entries_.data() + start_[b];
    Entry* last = begin + --size_[b];
    Entry* at = begin;
    while (at->index != i) ++at;
    *at = *last;
  }
  // Calls visit(index, y) for the places of column x in rows y-1 .. y+1.
  template <typename Visit>
  void Around(std::int64_t x, std::int32_t y, Visit visit) const {
    for (std::size_t b = Bucket(x, y - 1); b <= Bucket(x, y + 1); ++b) {
      const Entry* begin = entries_.data() + start_[b];
      for (const Entry* at = begin; at != begin + size_[b]; ++at) {
        if (at->y >= y - 1 && at->y <= y + 1) visit(at->index, at->y);
      }
    }
  }

 private:
  static constexpr std::int64_t kBandRows = 64;
  struct Entry {
    std::int32_t y = 0;
    std::size_t index = 0;
  };

  PlaceBuckets(const std::vector<CircleCandidate>& c, std::int64_t x0, std::int64_t y0,
               std::int64_t columns, std::int64_t bands)
      : x0_(x0),
        y0_(y0),
        bands_(bands),
        start_(static_cast<std::size_t>(columns * bands) + 1, 0),
        size_(static_cast<std::size_t>(columns * bands), 0),
        entries_(c.size()) {
    for (const CircleCandidate& candidate : c) ++start_[Bucket(candidate.x, candidate.y) + 1];
    for (std::size_t b = 1; b < start_.size(); ++b) start_[b] += start_[b - 1];
  }
  std::size_t Bucket(std::int64_t x, std::int64_t y) const {
    return static_cast<std::size_t>((x - x0_) * bands_ + (y - y0_) / kBandRows);
  }

  std::int64_t x0_, y0_, bands_;
  std::vector<std::uint32_t> start_;
  std::vector<std::uint32_t> size_;
  std::vector<Entry> entries_;
};

}  // namespace

void MergeCandidates(std::vector<CircleCandidate>& c) {
  if (c.empty()) return;
  // A valid place keeps its record until it is merged, and the record at i
  // only moves onto the place of a valid neighbour. So candidate i can only
  // meet the valid places joined to its own through neighbours: those are
  // gathered, and the rest passed over.
  std::optional<PlaceBuckets> buckets = PlaceBuckets::For(c);
  if (!buckets) return MergeAll(c);
  PlaceBuckets& valid = *buckets;
  struct Place {
    std::int32_t x, y;
  };
  std::vector<Place> listedAt(c.size());
  std::vector<bool> gathered(c.size(), false);
  std::vector<std::size_t> nearby, merged;
  std::vector<Place> open;
  for (std::size_t i = 0; i < c.size(); ++i) {
    nearby.clear();
    open.assign(1, {c[i].x, c[i].y});
    while (!open.empty()) {
      const Place p = open.back();
      open.pop_back();
      for (std::int64_t x = std::int64_t{p.x} - 1; x <= std::int64_t{p.x} + 1; ++x) {
        valid.Around(x, p.y, [&](std::size_t j, std::int32_t y) {
          if (gathered[j]) return;
          gathered[j] = true;
          nearby.push_back(j);
          open.push_back({static_cast<std::int32_t>(x), y});
        });
      }
    }
    for (const std::size_t j : nearby) gathered[j] = false;
    std::sort(nearby.begin(), nearby.end());
    merged.clear();
    MergeInto(c, i, nearby, merged);
    for (const std::size_t j : merged) valid.Remove(j, listedAt[j].x, listedAt[j].y);
    if (c[i].valid) {
      listedAt[i] = {c[i].x, c[i].y};
      valid.Add(i, c[i].x, c[i].y);
    }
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
