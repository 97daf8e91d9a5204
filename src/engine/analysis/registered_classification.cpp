#include "engine/analysis/registered_classification.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <utility>

#include "engine/analysis/bubble_search.h"
#include "engine/analysis/numeric.h"
#include "engine/analysis/page_registration.h"
#include "engine/analysis/page_turn.h"

namespace markwise {

namespace {

// Pixels from the placed centre within which a split ring is looked for: a
// placement puts a bubble that near its circle.
constexpr std::int32_t kSplitRingReach = 2;

struct Candidate {
  std::size_t index = 0;
  FormPlacement placement;
  std::int16_t score = 0;

  double Fit() const {
    return placement.bubbles > 0 ? static_cast<double>(placement.inliers) / placement.bubbles : 0;
  }
  bool Beats(const Candidate& other) const {
    // A form whose bubbles repeat a part of another's (ten rows of the same
    // block) fits that other form's page as well as its own: of two that
    // both fit, the one placing more bubbles accounts for more of the page.
    if (Fit() >= kFitting && other.Fit() >= kFitting &&
        placement.inliers != other.placement.inliers) {
      return placement.inliers > other.placement.inliers;
    }
    if (Fit() != other.Fit()) return Fit() > other.Fit();
    return score > other.score;
  }
  static constexpr double kFitting = 0.9;
};

// The pages turned upright, each turn made once.
class UprightPages {
 public:
  explicit UprightPages(const BilevelImage& page) : page_(page) {}
  const BilevelImage& Turned(std::int32_t rotation) {
    if (rotation == 0) return page_;
    auto known = turned_.find(rotation);
    if (known == turned_.end()) known = turned_.emplace(rotation, TurnPage(page_, rotation)).first;
    return known->second;
  }
  BilevelImage Take(std::int32_t rotation) { return std::move(turned_[rotation]); }

 private:
  const BilevelImage& page_;
  std::map<std::int32_t, BilevelImage> turned_;
};

// A ring at the size the placement prints it, or, where that size is no
// whole radius, a thin one split between the two radii next to it a pixel or
// two from where the placement puts it.
std::optional<Shift> FindPlacedRing(const BilevelImage& upright, BubbleSearch& search,
                                    const ExpectedCircle& circle) {
  if (auto shift = search.Find(circle)) return shift;
  if (circle.wholeRadius) return std::nullopt;
  for (const Shift offset : RingWalk(kSplitRingReach)) {
    if (SplitRingThere(upright, circle.cx + offset.x, circle.cy + offset.y, circle)) {
      return offset;
    }
  }
  return std::nullopt;
}

// The placement's shift for every bubble, then the sampled bubbles searched
// from there.
void SearchPlaced(const BilevelImage& upright, const Profile& profile,
                  const AffineTransform& placed, ProfileMatch& match) {
  const PageScale scale = ScaleOf(upright, profile);
  const std::int32_t usable = UsableBubbleCount(profile);
  for (std::int32_t j = 0; j < usable; ++j) {
    const OmrBubble& bubble = profile.Verariz[static_cast<std::size_t>(j)];
    const ExpectedCircle circle = ExpectedCircleOf(bubble, scale, upright.height);
    const PlanePoint at =
        placed.Apply({static_cast<double>(bubble.L), -static_cast<double>(bubble.T)});
    match.verariZhifts[static_cast<std::size_t>(j)] = {RoundToInt16(at.x - circle.cx),
                                                       RoundToInt16(at.y - circle.cy)};
  }
  BubbleSearch search(upright);
  // The circles are looked for at the size the placement prints them.
  const double printScale = std::sqrt(std::abs(placed.Determinant()));
  match.printScale = static_cast<float>(printScale);
  for (const std::int32_t j : SampledBubbles(profile)) {
    const auto index = static_cast<std::size_t>(j);
    const Shift predicted = match.verariZhifts[index];
    const OmrBubble& bubble = profile.Verariz[index];
    ExpectedCircle circle = AtPrintScale(ExpectedCircleOf(bubble, scale, upright.height), bubble,
                                         static_cast<float>(printScale));
    circle.cx += predicted.x;
    circle.cy += predicted.y;
    if (const auto shift = FindPlacedRing(upright, search, circle)) {
      ++match.matchedCount;
      match.verariZhifts[index] = {static_cast<std::int16_t>(predicted.x + shift->x),
                                   static_cast<std::int16_t>(predicted.y + shift->y)};
      match.found[index] = true;
    }
    ++match.testedCount;
  }
}

std::string PlacementLine(std::string_view pageName, const std::string& profile,
                          const FormPlacement& placement) {
  const double tilt = placement.transform.AngleDegrees() -
                      90.0 * std::round(placement.transform.AngleDegrees() / 90.0);
  // (L, -T) in profile pixels: the scales are in page pixels per profile pixel.
  char figures[160];
  std::snprintf(figures, sizeof figures,
                "turned %d, tilted %.1f degrees, scale %.3f x %.3f, %d of %d bubbles in place",
                static_cast<int>(placement.rotation), tilt, placement.transform.ScaleX(),
                placement.transform.ScaleY(), static_cast<int>(placement.inliers),
                static_cast<int>(placement.bubbles));
  return "Image [" + std::string(pageName) + "] form of [" + profile + "] found " + figures;
}

// The profiles in the order their forms are placed: most bubbles first, so
// that a form that fits is known before the smaller ones it rules out.
std::vector<std::size_t> PlacingOrder(const ProfileSet& profiles) {
  std::vector<std::size_t> order(profiles.profiles.size());
  for (std::size_t p = 0; p < order.size(); ++p) order[p] = p;
  std::stable_sort(order.begin(), order.end(), [&profiles](std::size_t a, std::size_t b) {
    return UsableBubbleCount(profiles.profiles[a]) > UsableBubbleCount(profiles.profiles[b]);
  });
  return order;
}

// Whether a form with this many bubbles can still beat the candidate: once
// one fits, another must fit and place more bubbles than it.
bool CanBeat(std::int32_t bubbles, const std::optional<Candidate>& best) {
  return !best || best->Fit() < Candidate::kFitting || bubbles > best->placement.inliers;
}

}  // namespace

RegisteredClassification ClassifyRegistered(const BilevelImage& page, std::string_view pageName,
                                            const ProfileSet& profiles,
                                            std::vector<ProfileMatch>& matches) {
  RegisteredClassification result;
  result.classification = {-1, "Image [" + std::string(pageName) + "] unclassified"};
  matches.assign(profiles.profiles.size(), ProfileMatch{});
  PageCircles circles(page);
  UprightPages upright(page);
  // Placing a form costs more than anything else here; forms that cannot win
  // are left out, and the winner is then chosen in the profiles' own order.
  std::vector<std::optional<Candidate>> candidates(profiles.profiles.size());
  std::optional<Candidate> leading;
  for (const std::size_t p : PlacingOrder(profiles)) {
    const Profile& profile = profiles.profiles[p];
    ProfileMatch& match = matches[p];
    const auto size = static_cast<std::size_t>(std::max<std::int16_t>(0, profile.Count));
    match.verariZhifts.assign(size, Shift{});
    match.found.assign(size, false);
    const std::int32_t usable = UsableBubbleCount(profile);
    if (!profile.Active || usable == 0 || !CanBeat(usable, leading)) continue;
    const std::optional<FormPlacement> placement = PlaceForm(page, profile, circles);
    // Half the bubbles at least must lie on printed circles or filled discs.
    if (!placement || 2 * placement->inliers < placement->bubbles) continue;
    const AffineTransform placed =
        TurnOfGrid(page.width, page.height, placement->rotation).After(placement->transform);
    SearchPlaced(upright.Turned(placement->rotation), profile, placed, match);
    const Candidate candidate{p, *placement, MatchScore(match)};
    if (candidate.score <= 50) continue;
    candidates[p] = candidate;
    if (!leading || candidate.Beats(*leading)) leading = candidate;
  }
  std::optional<Candidate> best;
  for (const std::optional<Candidate>& candidate : candidates) {
    if (candidate && (!best || candidate->Beats(*best))) best = candidate;
  }
  if (!best) return result;
  matches[best->index].confidence = best->score;
  const std::string& name = profiles.profiles[best->index].Name;
  result.classification = {static_cast<std::int16_t>(best->index),
                           "Image [" + std::string(pageName) + "] classified as [" + name +
                               "] with confidence [" + ConfidenceText(best->score) + "] "};
  result.rotation = best->placement.rotation;
  if (result.rotation != 0) result.upright = upright.Take(result.rotation);
  result.placement = PlacementLine(pageName, name, best->placement);
  result.turnInDoubt = best->placement.turnInDoubt;
  return result;
}

}  // namespace markwise
