#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/analysis/bilevel_image.h"
#include "engine/analysis/fit_check.h"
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
  // How all of the winner's bubbles fit the page after refinement.
  std::optional<FitCheck> fit;
  // Process-log lines that follow the verdict: why the fit check failed.
  std::vector<std::string> notes;

  bool Classified() const { return classification.winner >= 0; }
  // Read, but not to be taken as a plain success: the review lists it first.
  bool FitFailed() const { return fit && !fit->passed; }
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
// The winner's bubbles are checked to fit the page.
PageReading ReadPage(const BilevelImage& page, std::string_view pageName,
                     const ProfileSet& profiles, const ReadOptions& options);

// "Image [{page}] fit check failed for [{profile}]: 41 of 50 bubbles found
// within 2 px (90 % needed), median residual 0.5 px (1 px allowed)", with
// ", {n} cut by the page's edge" where the page cuts bubbles off and ", more
// found a row or a column over" where the form fits better a step away and
// ", the form fits as well turned" where nothing tells which way is up.
std::string FitFailureLine(std::string_view pageName, const std::string& profileName,
                           const FitCheck& fit);

// The result file's Check value: "fit" for a page that failed the fit
// check, empty otherwise.
std::string ResultCheckOf(const PageReading& reading);

// Reads the page as an instance of a known profile at the shifts of `match`
// (a form under review, whose shifts come from its result): no classification
// and no refinement.
std::vector<ReadMark> ReadPageAs(const BilevelImage& page, const Profile& profile,
                                 const ProfileMatch& match, const ReadOptions& options);

// A page read as an instance of the one profile the operator chose for it.
struct ProfileReading {
  ProfileMatch match;
  std::vector<ReadMark> marks;
  std::int32_t rotation = 0;  // as PageReading
  BilevelImage upright;       // the page turned upright when rotation is not 0
  std::string check;          // the result's Check: "fit" or empty
};

// As a run reads the page with this profile alone (active or not); where the
// form is not found on it, at the profile's places and the shifts the search
// found, and then checked for fit, since nothing vouches for the placement.
ProfileReading ReadPageAgainst(const BilevelImage& page, std::string_view pageName,
                               const Profile& profile, const ReadOptions& options);

// The `Check` of a result read with ReadPageAs: "fit" when the profile's
// bubbles, at the shifts of `match`, do not meet the page's rings; empty
// otherwise.
std::string ResultCheckAs(const BilevelImage& page, const Profile& profile,
                          const ProfileMatch& match);

}  // namespace markwise
