#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/analysis/bilevel_image.h"
#include "engine/analysis/bubble_shift.h"
#include "engine/analysis/profile.h"

namespace markwise {

// What classification learnt about one profile on the current page.
struct ProfileMatch {
  // Per bubble: the offset at which its circle was found; (0, 0) for bubbles
  // not sampled or not found.
  std::vector<Shift> verariZhifts;
  std::int16_t matchedCount = 0, confidence = 0, testedCount = 0;
  // Per bubble: true for a sampled bubble whose circle was found, which tells
  // a found (0, 0) from a missing one.
  std::vector<bool> found;
  // Page pixels per profile pixel at which the form was found printed when
  // it had to be placed on the page; 0 when the resolutions give the scale.
  float printScale = 0;
};

// The bubbles recognition can use: the profile's Count, but never more than
// the bubbles present, so that a wrong Count cannot read past the list.
std::int32_t UsableBubbleCount(const Profile& profile);

// round((n - 1) / max(1, min(10, n - 1))) for n = Count, at least 1 so that
// a profile of one bubble samples it once.
std::int32_t SampleStride(std::int16_t count);

// Bubble indices 0, s, 2s, ... below Count and below the number of bubbles.
std::vector<std::int32_t> SampledBubbles(const Profile& profile);

// round(matched / tested x 100); 0 when nothing was tested.
std::int16_t MatchScore(const ProfileMatch& match);

// A confidence as "85.00", with the decimal separator of the global locale.
std::string ConfidenceText(std::int16_t confidence);

// The verdict on a page: the winning profile's index, or -1 when the page
// matched no profile or the best share of found samples was 50 % or less, and
// the process-log line that says so.
struct Classification {
  std::int16_t winner = -1;
  std::string verdict;
};

// Decides which active profile the page is an instance of. Rebuilds
// `matches` (one per profile, parallel to the set). A profile without bubbles
// is passed over. A page more than half covered in ink is no form and is
// unclassified with that reason. Of profiles tied for the best score above
// 50, the one whose bubbles fit the page best after refinement wins (the
// earlier of two with the same layout); a tie in the fit as well leaves the
// page unclassified with "tie between [a] and [b]".
Classification ClassifyPage(const BilevelImage& page, std::string_view pageName,
                            const ProfileSet& profiles, std::vector<ProfileMatch>& matches);

// The same for a caller with another way to read a page this search cannot
// classify: the search gives up once no profile can score above 50, which
// on a page far from the profiles' places saves about half of it. A page it
// classifies gets what ClassifyPage gives; otherwise nothing, and
// ClassifyPage tells why. `matches` of profiles given up on are partial.
std::optional<Classification> ClassifyPageIfAny(const BilevelImage& page, std::string_view pageName,
                                                const ProfileSet& profiles,
                                                std::vector<ProfileMatch>& matches);

}  // namespace markwise
