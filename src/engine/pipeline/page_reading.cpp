#include "engine/pipeline/page_reading.h"

#include <cmath>

#include "engine/analysis/shift_refinement.h"

namespace markwise {

PageReading ReadPage(const BilevelImage& page, std::string_view pageName,
                     const ProfileSet& profiles, const ReadOptions& options) {
  PageReading reading;
  reading.classification = ClassifyPage(page, pageName, profiles, reading.matches);
  if (!reading.Classified()) return reading;
  const auto winner = static_cast<std::size_t>(reading.classification.winner);
  const Profile& profile = profiles.profiles[winner];
  ProfileMatch& match = reading.matches[winner];
  RefineShifts(page, profile, match);
  reading.marks = ReadMarks(page, profile, match, options.fillThreshold);
  reading.fit = CheckFit(page, profile, match.verariZhifts);
  if (!reading.fit->passed) {
    reading.notes.push_back(FitFailureLine(pageName, profile.Name, *reading.fit));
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
         OneDecimal(fit.residualLimit) + " px allowed)";
}

std::string ResultCheckOf(const PageReading& reading) {
  return reading.FitFailed() ? "fit" : "";
}

std::vector<ReadMark> ReadPageAs(const BilevelImage& page, const Profile& profile,
                                 const ProfileMatch& match, const ReadOptions& options) {
  return ReadMarks(page, profile, match, options.fillThreshold);
}

}  // namespace markwise
