#include "engine/analysis/form_classification.h"

#include <algorithm>
#include <locale>
#include <optional>

#include "engine/analysis/bubble_search.h"
#include "engine/analysis/fit_check.h"
#include "engine/analysis/ink_coverage.h"
#include "engine/analysis/numeric.h"
#include "engine/analysis/ring_contrast.h"
#include "engine/analysis/shift_refinement.h"

namespace markwise {

namespace {

bool Competes(const Profile& profile) {
  return profile.Active && UsableBubbleCount(profile) > 0;
}

// Looks for one sampled bubble's circle and counts it; true when found.
bool SearchSample(const BilevelImage& page, const Profile& profile, std::int32_t j,
                  BubbleSearch& search, ProfileMatch& match) {
  const auto index = static_cast<std::size_t>(j);
  const PageScale scale = ScaleOf(page, profile);
  const auto circle = ExpectedCircleOf(profile.Verariz[index], scale, page.height);
  ++match.testedCount;
  const auto shift = search.Find(circle, LazyNearby(profile, index, scale));
  if (!shift) return false;
  ++match.matchedCount;
  match.verariZhifts[index] = *shift;
  match.found[index] = true;
  return true;
}

// The score the profile would have if every sample not yet searched were
// found: the most it can still reach.
std::int16_t ReachableScore(const ProfileMatch& match, std::size_t samples) {
  if (samples == 0) return 0;
  const auto left = static_cast<double>(samples) - match.testedCount;
  return RoundToInt16((match.matchedCount + left) / static_cast<double>(samples) * 100.0);
}

// How far the search of the samples goes.
struct SearchLimits {
  // A profile stops once the score it can still reach falls below this,
  // a score another profile has in full.
  std::int16_t best = 0;
  // With this, it also stops once it can reach no score above 50: the
  // search is then only asked whether it classifies the page.
  bool giveUp = false;
};

// Searches the samples of one profile from the `from`-th on, within the
// limits. A profile stopped below `best` can neither win nor tie, and its
// score so far is no higher than the one it could reach; the samples it found
// keep their shifts. Returns the profile's score when it was searched in full.
std::optional<std::int16_t> SearchRest(const BilevelImage& page, const Profile& profile,
                                       const std::vector<std::int32_t>& samples, std::size_t from,
                                       const SearchLimits& limits, BubbleSearch& search,
                                       ProfileMatch& match) {
  for (std::size_t k = from; k < samples.size(); ++k) {
    const std::int16_t reachable = ReachableScore(match, samples.size());
    if (reachable < limits.best || (limits.giveUp && reachable <= 50)) return std::nullopt;
    SearchSample(page, profile, samples[k], search, match);
  }
  return MatchScore(match);
}

// Searches the active profiles' samples; true when any circle was found.
// Missing a wrong form's circle costs a search of the whole window, and a page
// is of one form at most: each profile's first sample is looked for, the
// profiles whose first was found are searched in full, and the others only
// while they can still reach the best full score. With `giveUp`, profiles
// stop once they cannot classify the page.
bool SearchProfiles(const BilevelImage& page, const ProfileSet& profiles,
                    std::vector<ProfileMatch>& matches, bool giveUp) {
  BubbleSearch search(page);
  std::vector<std::vector<std::int32_t>> samples(profiles.profiles.size());
  std::vector<std::size_t> firstFound, firstMissed;
  for (std::size_t p = 0; p < profiles.profiles.size(); ++p) {
    const Profile& profile = profiles.profiles[p];
    // A profile without bubbles has nothing to look for; the others still do.
    if (!Competes(profile)) continue;
    samples[p] = SampledBubbles(profile);
    const bool found = SearchSample(page, profile, samples[p].front(), search, matches[p]);
    (found ? firstFound : firstMissed).push_back(p);
  }
  SearchLimits limits{0, giveUp};
  for (const std::vector<std::size_t>* group : {&firstFound, &firstMissed}) {
    for (const std::size_t p : *group) {
      const std::optional<std::int16_t> score =
          SearchRest(page, profiles.profiles[p], samples[p], 1, limits, search, matches[p]);
      if (score) limits.best = std::max(limits.best, *score);
    }
  }
  return std::any_of(matches.begin(), matches.end(),
                     [](const ProfileMatch& match) { return match.matchedCount > 0; });
}

struct Winner {
  std::size_t index = 0;
  std::int16_t best = 0;
  // Another profile of a different layout that scores and fits as well.
  std::optional<std::size_t> tiedWith;
};

// How the whole of a profile fits the page once its samples are refined,
// without touching the match the classification keeps.
FitCheck FitAfterRefinement(const BilevelImage& page, const Profile& profile,
                            const ProfileMatch& match) {
  ProfileMatch refined = match;
  RefineShifts(page, profile, refined);
  return CheckFit(page, profile, refined.verariZhifts);
}

// Of profiles with the same winning score, the one whose bubbles fit the page
// best wins; profiles of the same layout cannot be told apart, and the earlier
// one stays. Otherwise a tie in the fit too is no decision.
void BreakTie(const BilevelImage& page, const ProfileSet& profiles,
              const std::vector<ProfileMatch>& matches, Winner& winner) {
  std::optional<FitCheck> bestFit;
  for (std::size_t p = winner.index; p < profiles.profiles.size(); ++p) {
    const Profile& profile = profiles.profiles[p];
    if (!Competes(profile) || MatchScore(matches[p]) != winner.best) continue;
    if (p != winner.index && SameLayout(profile, profiles.profiles[winner.index])) continue;
    if (!bestFit) {
      bestFit = FitAfterRefinement(page, profiles.profiles[winner.index], matches[winner.index]);
    }
    if (p == winner.index) continue;
    const FitCheck fit = FitAfterRefinement(page, profile, matches[p]);
    if (BetterFit(fit, *bestFit)) {
      winner.index = p;
      winner.tiedWith.reset();
      bestFit = fit;
    } else if (EqualFit(fit, *bestFit) && !winner.tiedWith) {
      winner.tiedWith = p;
    }
  }
}

// The highest score among the active profiles with bubbles; a tie above 50 is
// broken by the fit, a tie at 50 or below keeps the earlier profile.
Winner ChooseWinner(const BilevelImage& page, const ProfileSet& profiles,
                    const std::vector<ProfileMatch>& matches) {
  Winner winner;
  bool tied = false;
  for (std::size_t p = 0; p < profiles.profiles.size(); ++p) {
    const Profile& profile = profiles.profiles[p];
    if (!Competes(profile)) continue;
    const std::int16_t score = MatchScore(matches[p]);
    if (score > winner.best) {
      winner = {p, score, std::nullopt};
      tied = false;
    } else if (score == winner.best && score > 0) {
      tied = true;
    }
  }
  if (tied && winner.best > 50) BreakTie(page, profiles, matches, winner);
  return winner;
}

}  // namespace

std::int32_t UsableBubbleCount(const Profile& profile) {
  const auto present = static_cast<std::int32_t>(profile.Verariz.size());
  return std::clamp<std::int32_t>(profile.Count, 0, present);
}

std::int32_t SampleStride(std::int16_t count) {
  const std::int32_t span = count - 1;
  const std::int32_t divisor = std::max(1, std::min(10, span));
  return std::max<std::int32_t>(
      1, RoundToInt32(static_cast<double>(span) / static_cast<double>(divisor)));
}

std::vector<std::int32_t> SampledBubbles(const Profile& profile) {
  std::vector<std::int32_t> indices;
  const std::int32_t stride = SampleStride(profile.Count);
  const std::int32_t usable = UsableBubbleCount(profile);
  for (std::int32_t j = 0; j < usable; j += stride) indices.push_back(j);
  return indices;
}

std::int16_t MatchScore(const ProfileMatch& match) {
  if (match.testedCount <= 0) return 0;
  return RoundToInt16(static_cast<double>(match.matchedCount) /
                      static_cast<double>(match.testedCount) * 100.0);
}

std::string ConfidenceText(std::int16_t confidence) {
  const char point = std::use_facet<std::numpunct<char>>(std::locale()).decimal_point();
  return std::to_string(confidence) + point + "00";
}

namespace {

// ClassifyPage, the search giving up as SearchProfiles says.
Classification Classify(const BilevelImage& page, std::string_view pageName,
                        const ProfileSet& profiles, std::vector<ProfileMatch>& matches,
                        bool giveUp) {
  matches.assign(profiles.profiles.size(), ProfileMatch{});
  for (std::size_t p = 0; p < profiles.profiles.size(); ++p) {
    const auto size =
        static_cast<std::size_t>(std::max<std::int16_t>(0, profiles.profiles[p].Count));
    matches[p].verariZhifts.assign(size, Shift{});
    matches[p].found.assign(size, false);
  }
  const std::string image = "Image [" + std::string(pageName) + "] ";
  if (IsMostlyInk(page)) {
    return {-1, image + "unclassified: " + std::to_string(InkPercent(page)) +
                    " % of the page is ink, no form is that dark"};
  }

  const bool anyFound = SearchProfiles(page, profiles, matches, giveUp);

  if (!anyFound) {
    return {-1, image + "unclassified"};
  }
  const Winner winner = ChooseWinner(page, profiles, matches);
  matches[winner.index].confidence = winner.best;
  const std::string& name = profiles.profiles[winner.index].Name;
  const std::string confidence = ConfidenceText(winner.best);
  if (winner.tiedWith) {
    return {-1, image + "unclassified: tie between [" + name + "] and [" +
                    profiles.profiles[*winner.tiedWith].Name + "]"};
  }
  if (winner.best > 50) {
    return {static_cast<std::int16_t>(winner.index),
            image + "classified as [" + name + "] with confidence [" + confidence + "] "};
  }
  return {-1, image + "unclassified as [" + name + "] with LOW confidence [" + confidence + "] "};
}

}  // namespace

Classification ClassifyPage(const BilevelImage& page, std::string_view pageName,
                            const ProfileSet& profiles, std::vector<ProfileMatch>& matches) {
  return Classify(page, pageName, profiles, matches, false);
}

std::optional<Classification> ClassifyPageIfAny(const BilevelImage& page, std::string_view pageName,
                                                const ProfileSet& profiles,
                                                std::vector<ProfileMatch>& matches) {
  Classification classification = Classify(page, pageName, profiles, matches, true);
  if (classification.winner < 0) return std::nullopt;
  return classification;
}

}  // namespace markwise
