#include "engine/pipeline/page_reading.h"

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
  return reading;
}

std::vector<ReadMark> ReadPageAs(const BilevelImage& page, const Profile& profile,
                                 const ProfileMatch& match, const ReadOptions& options) {
  return ReadMarks(page, profile, match, options.fillThreshold);
}

}  // namespace markwise
