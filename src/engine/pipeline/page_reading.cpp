#include "engine/pipeline/page_reading.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "engine/analysis/bubble_search.h"
#include "engine/analysis/registered_classification.h"
#include "engine/analysis/ring_count.h"
#include "engine/analysis/shift_refinement.h"

namespace markwise {

namespace {

// Whether the plain search placed the winner soundly. Every sampled circle
// it found lies within 2 pixels of where the refined shifts put it (circles
// caught at random do not lie on one plane with the others), and nine in
// ten of ten bubbles spread over the form, mostly not sampled, show their
// ring within 2 pixels of their refined place (samples that all caught the
// same foreign print beside them agree with each other). The fit check over
// all bubbles takes this one's place at this call site.
bool PlacedSoundly(const BilevelImage& page, const Profile& profile, const ProfileMatch& measured,
                   const ProfileMatch& refined) {
  for (const std::int32_t j : SampledBubbles(profile)) {
    const auto index = static_cast<std::size_t>(j);
    if (index >= measured.found.size() || !measured.found[index]) continue;
    const Shift a = measured.verariZhifts[index], b = refined.verariZhifts[index];
    if (std::abs(a.x - b.x) > 2 || std::abs(a.y - b.y) > 2) return false;
  }
  const std::int32_t usable = UsableBubbleCount(profile);
  const PageScale scale = ScaleOf(page, profile);
  const std::int32_t checked = std::min(10, usable);
  std::int32_t placed = 0;
  for (std::int32_t k = 0; k < checked; ++k) {
    // Off the sampling stride, so that the bubbles checked fall in other
    // columns than the samples.
    const auto index = static_cast<std::size_t>((k * usable / checked + k % 3) % usable);
    const Shift shift = refined.verariZhifts[index];
    const ExpectedCircle circle = ExpectedCircleOf(profile.Verariz[index], scale, page.height);
    bool found = false;
    for (std::int32_t dy = -2; dy <= 2 && !found; ++dy) {
      for (std::int32_t dx = -2; dx <= 2 && !found; ++dx) {
        found =
            RingFound(RingCount(circle.cx + shift.x + dx, circle.cy + shift.y + dy, circle.r, page),
                      circle.ringLength);
      }
    }
    placed += found ? 1 : 0;
  }
  return 10 * placed >= 9 * checked;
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
  bool sound = false;
  if (reading.Classified()) {
    const auto winner = static_cast<std::size_t>(reading.classification.winner);
    const ProfileMatch measured = reading.matches[winner];
    ReadWinner(page, profiles, options, reading);
    sound = PlacedSoundly(page, profiles.profiles[winner], measured, reading.matches[winner]);
  }
  // The form is looked for across the whole page when the search around the
  // profile's places found none or placed it unsoundly; a page that cannot
  // be placed either keeps its plain verdict.
  if (sound) return reading;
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
