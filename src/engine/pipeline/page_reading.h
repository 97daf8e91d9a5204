#pragma once

#include <cstdint>
#include <string>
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
  // When the form had to be found on the page: the clockwise quarter turn
  // that shows the page upright (0, 90, 180, 270), the page so turned (empty
  // when not turned), in which the shifts and marks are, and the
  // process-log line that tells where the form lay (empty otherwise).
  std::int32_t rotation = 0;
  BilevelImage upright;
  std::string placement;

  bool Classified() const { return classification.winner >= 0; }
  const ProfileMatch& WinnerMatch() const {
    return matches[static_cast<std::size_t>(classification.winner)];
  }
  // The page the marks were read on: `page` itself unless it was turned.
  const BilevelImage& ReadOn(const BilevelImage& page) const {
    return rotation != 0 ? upright : page;
  }
};

// Classifies the page against the active profiles and, when one wins, refines
// its shifts and reads its bubbles. A page the plain search leaves
// unclassified is read where the forms are found on it (ClassifyRegistered).
PageReading ReadPage(const BilevelImage& page, std::string_view pageName,
                     const ProfileSet& profiles, const ReadOptions& options);

// Reads the page as an instance of a known profile at the shifts of `match`
// (a form under review, whose shifts come from its result): no classification
// and no refinement.
std::vector<ReadMark> ReadPageAs(const BilevelImage& page, const Profile& profile,
                                 const ProfileMatch& match, const ReadOptions& options);

}  // namespace markwise
