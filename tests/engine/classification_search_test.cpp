// The classification stops searching a form once it can no longer win, and,
// where only asked whether it classifies the page, once none can. Its
// outcome is held to a plain search of every sample of every form on many
// generated pages: shifted within and beyond the search window, filled,
// noisy, and read against forms that share part of their places.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/analysis/bubble_search.h"
#include "engine/analysis/form_classification.h"
#include "engine/analysis/ring_contrast.h"
#include "formgen/form_generator.h"
#include "formgen/form_layout.h"
#include "formgen/seeded_random.h"
#include "formgen/truth_profile.h"
#include "generated_page.h"

namespace markwise {
namespace {

namespace fg = formgen;

constexpr int kDpi = 150;

// Every sample of every active profile with bubbles searched, in order.
std::vector<ProfileMatch> SearchEverySample(const BilevelImage& page, const ProfileSet& set) {
  std::vector<ProfileMatch> matches(set.profiles.size());
  BubbleSearch search(page);
  for (std::size_t p = 0; p < set.profiles.size(); ++p) {
    const Profile& profile = set.profiles[p];
    ProfileMatch& match = matches[p];
    match.verariZhifts.assign(static_cast<std::size_t>(std::max<std::int16_t>(0, profile.Count)),
                              Shift{});
    match.found.assign(match.verariZhifts.size(), false);
    if (!profile.Active || UsableBubbleCount(profile) == 0) continue;
    const PageScale scale = ScaleOf(page, profile);
    for (const std::int32_t j : SampledBubbles(profile)) {
      const auto index = static_cast<std::size_t>(j);
      const auto circle = ExpectedCircleOf(profile.Verariz[index], scale, page.height);
      if (const auto shift = search.Find(circle, LazyNearby(profile, index, scale))) {
        ++match.matchedCount;
        match.verariZhifts[index] = *shift;
        match.found[index] = true;
      }
      ++match.testedCount;
    }
  }
  return matches;
}

// The standard forms, and cousins of the first that keep every other bubble
// where it is and move the rest: they score about half on its pages.
ProfileSet Forms() {
  ProfileSet set = fg::StandardProfiles(kDpi);
  for (const int step : {30, 60}) {
    Profile cousin = set.profiles.front();
    cousin.Name += "-cousin" + std::to_string(step);
    for (std::size_t j = 1; j < cousin.Verariz.size(); j += 2) {
      cousin.Verariz[j].L = static_cast<std::int16_t>(cousin.Verariz[j].L + step);
    }
    set.profiles.push_back(std::move(cousin));
  }
  set.ProfileCount = static_cast<std::int16_t>(set.profiles.size());
  return set;
}

bool SameMatch(const ProfileMatch& a, const ProfileMatch& b) {
  return a.matchedCount == b.matchedCount && a.testedCount == b.testedCount &&
         a.verariZhifts == b.verariZhifts && a.found == b.found;
}

// What a profile searched only in part still agrees on: every sample it
// looked at is as the full search found it.
bool PartOf(const ProfileMatch& part, const ProfileMatch& full, const Profile& profile) {
  const std::vector<std::int32_t> samples = SampledBubbles(profile);
  for (std::int32_t k = 0; k < part.testedCount; ++k) {
    const auto j = static_cast<std::size_t>(samples[static_cast<std::size_t>(k)]);
    if (part.found[j] != full.found[j] || part.verariZhifts[j] != full.verariZhifts[j]) {
      return false;
    }
  }
  return part.testedCount < full.testedCount;
}

TEST(ClassificationSearchTest, DecidesAsASearchOfEverySampleWould) {
  ProfileSet forms = Forms();
  fg::SeededRandom random(20261213);
  int stoppedEarly = 0, lowOnes = 0, classified = 0;
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The forms in a new order each time, now and then one of them resting.
    std::vector<Profile> order = forms.profiles;
    for (std::size_t i = order.size() - 1; i > 0; --i) {
      std::swap(order[i], order[static_cast<std::size_t>(random.Between(0, static_cast<int>(i)))]);
    }
    for (Profile& profile : order) profile.Active = random.Uniform() > 0.1;
    ProfileSet set;
    set.profiles = order;
    set.ProfileCount = static_cast<std::int16_t>(set.profiles.size());

    const int layout = random.Between(0, fg::StandardLayoutCount() - 1);
    fg::RenderOptions render;
    render.dpi = kDpi;
    const int reach = random.Uniform() < 0.7 ? 20 : 45;
    render.shiftX = random.Between(-reach, reach);
    render.shiftY = random.Between(-reach, reach);
    render.filled = fg::RandomFills(fg::StandardLayout(layout).bubbles.size(), random.Uniform(),
                                    static_cast<std::uint64_t>(round));
    render.noise = random.Uniform() < 0.5 ? 0.0 : 0.01;
    render.seed = static_cast<std::uint64_t>(round) + 1;
    const BilevelImage page = BilevelOf(fg::RenderForm(fg::StandardLayout(layout), render));

    std::vector<ProfileMatch> matches;
    const Classification result = ClassifyPage(page, "p.tif", set, matches);
    // The search that gives up once it cannot classify decides the same.
    std::vector<ProfileMatch> quickMatches;
    const std::optional<Classification> quick = ClassifyPageIfAny(page, "p.tif", set, quickMatches);
    ASSERT_EQ(quick.has_value(), result.winner >= 0) << result.verdict;
    if (quick) {
      ++classified;
      EXPECT_EQ(quick->winner, result.winner);
      EXPECT_EQ(quick->verdict, result.verdict);
      const auto winner = static_cast<std::size_t>(result.winner);
      EXPECT_TRUE(SameMatch(quickMatches[winner], matches[winner]));
      EXPECT_EQ(quickMatches[winner].confidence, matches[winner].confidence);
    }
    const std::vector<ProfileMatch> full = SearchEverySample(page, set);
    std::vector<std::int16_t> scores;
    for (const ProfileMatch& match : full) scores.push_back(MatchScore(match));
    const std::int16_t best = *std::max_element(scores.begin(), scores.end());
    if (best == 0) {
      EXPECT_EQ(result.verdict, "Image [p.tif] unclassified");
      continue;
    }
    const auto first =
        static_cast<std::size_t>(std::find(scores.begin(), scores.end(), best) - scores.begin());
    const auto tied = std::count(scores.begin(), scores.end(), best);
    const std::string& name = set.profiles[first].Name;
    if (best <= 50) {
      ++lowOnes;
      EXPECT_EQ(result.verdict, "Image [p.tif] unclassified as [" + name +
                                    "] with LOW confidence [" + ConfidenceText(best) + "] ");
    } else if (tied == 1) {
      EXPECT_EQ(result.winner, static_cast<std::int16_t>(first));
    }
    for (std::size_t p = 0; p < set.profiles.size(); ++p) {
      SCOPED_TRACE(set.profiles[p].Name);
      if (scores[p] == best) {
        EXPECT_TRUE(SameMatch(matches[p], full[p]));
      } else if (!SameMatch(matches[p], full[p])) {
        ++stoppedEarly;
        EXPECT_TRUE(PartOf(matches[p], full[p], set.profiles[p]));
        EXPECT_LT(MatchScore(matches[p]), best);
      }
    }
  }
  // The cases the comparison is about occurred.
  EXPECT_GT(stoppedEarly, 100);
  EXPECT_GT(lowOnes, 3);
  EXPECT_GT(classified, 30);
}

}  // namespace
}  // namespace markwise
