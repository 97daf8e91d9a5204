#include "engine/pipeline/page_reading.h"

#include <cmath>
#include <optional>
#include <utility>

#include "engine/analysis/registered_classification.h"
#include "engine/analysis/shift_refinement.h"

namespace markwise {

namespace {

// Refines the winner's shifts, reads its bubbles and checks that all of
// them fit, on the page turned upright when it was found turned.
void ReadWinner(const BilevelImage& page, const ProfileSet& profiles, const ReadOptions& options,
                PageReading& reading) {
  const auto winner = static_cast<std::size_t>(reading.classification.winner);
  const Profile& profile = profiles.profiles[winner];
  ProfileMatch& match = reading.matches[winner];
  const BilevelImage& upright = reading.ReadOn(page);
  RefineShifts(upright, profile, match);
  reading.marks = ReadMarks(upright, profile, match, options.fillThreshold);
  reading.fit = CheckFit(upright, profile, match.verariZhifts);
}

// Of a plain reading whose fit failed and a registered one, the one whose
// bubbles fit better; the plain one when they fit alike.
bool RegisteredFitsBetter(const PageReading& registered, const PageReading& plain) {
  if (!plain.Classified() || !plain.fit) return true;
  if (!registered.fit) return false;
  return !registered.FitFailed() || BetterFit(*registered.fit, *plain.fit);
}

// The reading of the page where the forms were found on it, when one was.
std::optional<PageReading> Register(const BilevelImage& page, std::string_view pageName,
                                    const ProfileSet& profiles, const ReadOptions& options) {
  PageReading reading;
  RegisteredClassification registered =
      ClassifyRegistered(page, pageName, profiles, reading.matches);
  if (registered.classification.winner < 0) return std::nullopt;
  reading.classification = std::move(registered.classification);
  reading.rotation = registered.rotation;
  reading.upright = std::move(registered.upright);
  reading.placement = std::move(registered.placement);
  ReadWinner(page, profiles, options, reading);
  // Read the way its labels say, but the bubbles alone would fit as well
  // turned: not a reading to pass on unseen.
  if (registered.turnInDoubt && reading.fit) {
    reading.fit->turnInDoubt = true;
    reading.fit->passed = false;
  }
  return reading;
}

}  // namespace

PageReading ReadPage(const BilevelImage& page, std::string_view pageName,
                     const ProfileSet& profiles, const ReadOptions& options) {
  PageReading reading;
  std::optional<Classification> plain =
      ClassifyPageIfAny(page, pageName, profiles, reading.matches);
  if (plain) {
    reading.classification = std::move(*plain);
    ReadWinner(page, profiles, options, reading);
    if (!reading.FitFailed()) return reading;
  }
  // The form is looked for across the whole page when the search around the
  // profile's places found none or placed it so that its bubbles do not fit;
  // a page that cannot be placed better keeps its plain reading, and one the
  // search did not classify is told why in full.
  std::optional<PageReading> registered = Register(page, pageName, profiles, options);
  if (!reading.Classified() && !registered) {
    reading.classification = ClassifyPage(page, pageName, profiles, reading.matches);
  }
  if (registered && RegisteredFitsBetter(*registered, reading)) reading = std::move(*registered);
  if (reading.FitFailed()) {
    const auto winner = static_cast<std::size_t>(reading.classification.winner);
    reading.notes.push_back(FitFailureLine(pageName, profiles.profiles[winner].Name, *reading.fit));
  }
  return reading;
}

namespace {

// One decimal, the point always a point: log lines are read by people and
// compared by tests alike.
std::string OneDecimal(double value) {
  const auto tenths = static_cast<long long>(std::llround(value * 10.0));
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

}  // namespace

std::string FitFailureLine(std::string_view pageName, const std::string& profileName,
                           const FitCheck& fit) {
  return "Image [" + std::string(pageName) + "] fit check failed for [" + profileName +
         "]: " + std::to_string(fit.found) + " of " + std::to_string(fit.bubbles) +
         " bubbles found within " + OneDecimal(fit.tolerance) +
         " px (90 % needed), median residual " + OneDecimal(fit.medianResidual) + " px (" +
         OneDecimal(fit.residualLimit) + " px allowed)" +
         (fit.cut > 0 ? ", " + std::to_string(fit.cut) + " cut by the page's edge" : "") +
         (fit.betterAStepOver ? ", more found a row or a column over" : "") +
         (fit.turnInDoubt ? ", the form fits as well turned" : "");
}

std::string ResultCheckOf(const PageReading& reading) {
  return reading.FitFailed() ? "fit" : "";
}

std::vector<ReadMark> ReadPageAs(const BilevelImage& page, const Profile& profile,
                                 const ProfileMatch& match, const ReadOptions& options) {
  return ReadMarks(page, profile, match, options.fillThreshold);
}

std::string ResultCheckAs(const BilevelImage& page, const Profile& profile,
                          const ProfileMatch& match) {
  return CheckFit(page, profile, match.verariZhifts).passed ? "" : "fit";
}

ProfileReading ReadPageAgainst(const BilevelImage& page, std::string_view pageName,
                               const Profile& profile, const ReadOptions& options) {
  ProfileSet one;
  one.profiles.push_back(profile);
  one.profiles.front().Active = true;
  one.ProfileCount = 1;
  one.ActiveProfileCount = 1;
  PageReading reading = ReadPage(page, pageName, one, options);
  ProfileReading read;
  if (reading.Classified()) {
    read.match = reading.WinnerMatch();
    read.marks = std::move(reading.marks);
    read.rotation = reading.rotation;
    read.upright = std::move(reading.upright);
    read.check = ResultCheckOf(reading);
    return read;
  }
  if (!reading.matches.empty()) read.match = std::move(reading.matches.front());
  if (!read.match.verariZhifts.empty()) RefineShifts(page, profile, read.match);
  read.marks = ReadPageAs(page, profile, read.match, options);
  read.check = ResultCheckAs(page, profile, read.match);
  return read;
}

}  // namespace markwise
