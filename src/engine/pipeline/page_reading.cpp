#include "engine/pipeline/page_reading.h"

#include <optional>
#include <utility>

#include "engine/analysis/bubble_search.h"
#include "engine/analysis/registered_classification.h"
#include "engine/analysis/ring_count.h"
#include "engine/analysis/shift_refinement.h"

namespace markwise {

namespace {

// Whether the winner's bubbles are where its refined shifts put them: nine
// in ten show their printed ring within 2 pixels of that place, or a filled
// disc there. A page read at the wrong place (a foreign ring caught in the
// search window, a form lying beyond it) fails. The fuller fit check takes
// this one's place at this call site.
bool WinnerFits(const BilevelImage& page, const Profile& profile, const ProfileMatch& match) {
  const PageScale scale = ScaleOf(page, profile);
  const std::int32_t usable = UsableBubbleCount(profile);
  std::int32_t placed = 0;
  for (std::int32_t j = 0; j < usable; ++j) {
    const auto index = static_cast<std::size_t>(j);
    const OmrBubble& bubble = profile.Verariz[index];
    const Shift shift = index < match.verariZhifts.size() ? match.verariZhifts[index] : Shift{};
    const ExpectedCircle circle = ExpectedCircleOf(bubble, scale, page.height);
    const std::int32_t cx = circle.cx + shift.x, cy = circle.cy + shift.y;
    bool found = false;
    for (std::int32_t dy = -2; dy <= 2 && !found; ++dy) {
      for (std::int32_t dx = -2; dx <= 2 && !found; ++dx) {
        found = RingFound(RingCount(cx + dx, cy + dy, circle.r, page), circle.ringLength);
      }
    }
    if (found) ++placed;
  }
  return 10 * placed >= 9 * usable;
}

// Whether the form must be looked for across the whole page: the search
// around the profile's places found none, or its winner does not fit.
bool NeedsRegistration(const BilevelImage& page, const ProfileSet& profiles,
                       const PageReading& reading) {
  if (!reading.Classified()) return true;
  const auto winner = static_cast<std::size_t>(reading.classification.winner);
  return !WinnerFits(page, profiles.profiles[winner], reading.matches[winner]);
}

// Refines the winner's shifts and reads its bubbles, on the page turned
// upright when it was found turned.
void ReadWinner(const BilevelImage& page, const ProfileSet& profiles, const ReadOptions& options,
                PageReading& reading) {
  const auto winner = static_cast<std::size_t>(reading.classification.winner);
  const Profile& profile = profiles.profiles[winner];
  ProfileMatch& match = reading.matches[winner];
  const BilevelImage& upright = reading.ReadOn(page);
  RefineShifts(upright, profile, match);
  reading.marks = ReadMarks(upright, profile, match, options.fillThreshold);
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
  return reading;
}

}  // namespace

PageReading ReadPage(const BilevelImage& page, std::string_view pageName,
                     const ProfileSet& profiles, const ReadOptions& options) {
  PageReading reading;
  reading.classification = ClassifyPage(page, pageName, profiles, reading.matches);
  if (reading.Classified()) ReadWinner(page, profiles, options, reading);
  if (!NeedsRegistration(page, profiles, reading)) return reading;
  // A page the search could not place keeps its plain verdict.
  if (std::optional<PageReading> registered = Register(page, pageName, profiles, options)) {
    return std::move(*registered);
  }
  return reading;
}

std::vector<ReadMark> ReadPageAs(const BilevelImage& page, const Profile& profile,
                                 const ProfileMatch& match, const ReadOptions& options) {
  return ReadMarks(page, profile, match, options.fillThreshold);
}

}  // namespace markwise
