#include "engine/analysis/form_classification.h"

#include <algorithm>
#include <locale>

#include "engine/analysis/bubble_search.h"
#include "engine/analysis/numeric.h"

namespace markwise {

namespace {

// Searches the sampled bubbles of one active profile; true when any was found.
bool SearchSamples(const BilevelImage& page, const Profile& profile, BubbleSearch& search,
                   ProfileMatch& match) {
  const PageScale scale = ScaleOf(page, profile);
  bool anyFound = false;
  for (const std::int32_t j : SampledBubbles(profile)) {
    const auto index = static_cast<std::size_t>(j);
    const auto circle = ExpectedCircleOf(profile.Verariz[index], scale, page.height);
    if (const auto shift = search.Find(circle)) {
      ++match.matchedCount;
      match.verariZhifts[index] = *shift;
      match.found[index] = true;
      anyFound = true;
    }
    ++match.testedCount;
  }
  return anyFound;
}

struct Winner {
  std::size_t index = 0;
  std::int16_t best = 0;
};

// The highest score among the active profiles with bubbles; ties keep the
// earlier profile.
Winner ChooseWinner(const ProfileSet& profiles, const std::vector<ProfileMatch>& matches) {
  Winner winner;
  for (std::size_t p = 0; p < profiles.profiles.size(); ++p) {
    const Profile& profile = profiles.profiles[p];
    if (profile.Count <= 0 || !profile.Active) continue;
    const std::int16_t score = MatchScore(matches[p]);
    if (score > winner.best) winner = {p, score};
  }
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

Classification ClassifyPage(const BilevelImage& page, std::string_view pageName,
                            const ProfileSet& profiles, std::vector<ProfileMatch>& matches) {
  matches.assign(profiles.profiles.size(), ProfileMatch{});
  BubbleSearch search(page);
  bool anyFound = false;
  for (std::size_t p = 0; p < profiles.profiles.size(); ++p) {
    const Profile& profile = profiles.profiles[p];
    ProfileMatch& match = matches[p];
    const auto size = static_cast<std::size_t>(std::max<std::int16_t>(0, profile.Count));
    match.verariZhifts.assign(size, Shift{});
    match.found.assign(size, false);
    if (profile.Count == 0) break;
    if (profile.Active && SearchSamples(page, profile, search, match)) anyFound = true;
  }

  const std::string image = "Image [" + std::string(pageName) + "] ";
  if (!anyFound) {
    return {-1, image + "unclassified"};
  }
  const Winner winner = ChooseWinner(profiles, matches);
  matches[winner.index].confidence = winner.best;
  const std::string& name = profiles.profiles[winner.index].Name;
  const std::string confidence = ConfidenceText(winner.best);
  if (winner.best > 50) {
    return {static_cast<std::int16_t>(winner.index),
            image + "classified as [" + name + "] with confidence [" + confidence + "] "};
  }
  return {-1, image + "unclassified as [" + name + "] with LOW confidence [" + confidence + "] "};
}

}  // namespace markwise
