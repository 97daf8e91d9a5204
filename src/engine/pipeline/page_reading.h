#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/analysis/bilevel_image.h"
#include "engine/analysis/form_classification.h"
#include "engine/analysis/mark_reading.h"
#include "engine/analysis/profile.h"

namespace markwise {

struct ReadOptions {
  std::int16_t fillThreshold = 50;  // percentage at which a bubble counts as filled
};

// What reading a page against the active profiles found out.
struct PageReading {
  Classification classification;      // the winner (or -1) and its process-log line
  std::vector<ProfileMatch> matches;  // one per profile, parallel to the set
  std::vector<ReadMark> marks;        // the winner's bubbles; empty when unclassified

  bool Classified() const { return classification.winner >= 0; }
  const ProfileMatch& WinnerMatch() const {
    return matches[static_cast<std::size_t>(classification.winner)];
  }
};

// Classifies the page against the active profiles and, when one wins, refines
// its shifts and reads its bubbles.
PageReading ReadPage(const BilevelImage& page, std::string_view pageName,
                     const ProfileSet& profiles, const ReadOptions& options);

// Reads the page as an instance of a known profile at the shifts of `match`
// (a form under review, whose shifts come from its result): no classification
// and no refinement.
std::vector<ReadMark> ReadPageAs(const BilevelImage& page, const Profile& profile,
                                 const ProfileMatch& match, const ReadOptions& options);

}  // namespace markwise
