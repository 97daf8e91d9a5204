/*
 * Runs one fuzz input through page loading and reading as the process run does. FuzzProfiles
 * builds two profiles once per run from generated blank forms. RunPageLoadingInput empties the
 * work folders and writes the input under a name its first byte picks. It then loads and reads the
 * page against those profiles, writes the winner's result, and refines and reads every losing
 * profile's match too.
 */
#include "inputs/page_loading_input.h"

#include <string_view>
#include <vector>

#include "engine/analysis/form_classification.h"
#include "engine/analysis/mark_reading.h"
#include "engine/analysis/shift_refinement.h"
#include "engine/formats/form_result.h"
#include "engine/formats/profile_file.h"
#include "engine/pipeline/page_loading.h"
#include "engine/pipeline/page_reading.h"
#include "formgen/form_generator.h"
#include "formgen/truth_profile.h"

namespace markwise::fuzz {

namespace {

constexpr int kSeedDpi = 75;
constexpr std::int16_t kFillThreshold = 50;  // the settings' default

// Renders the blank layout at the seed resolution, turns its truth into profile text and reads
// that text back as the engine would; a failed read yields an empty Profile instead of stopping.
Profile GeneratedProfile(int layout) {
  formgen::RenderOptions options;
  options.dpi = kSeedDpi;
  const formgen::Page blank = formgen::RenderForm(formgen::StandardLayout(layout), options);
  const std::string name = "layout" + std::to_string(layout);
  Expected<Profile> profile =
      ReadProfileText(formgen::ProfileXml(blank.truth, name, "", true), name);
  return profile ? std::move(*profile) : Profile{};
}

std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::string PageNameFor(std::uint8_t first) {
  // The byte is taken modulo the six extensions, so 7 picks "png" and 255 (255 % 6 = 3) picks
  // "gif".
  return "page." + std::string(kPageExtensions[first % kPageExtensions.size()]);
}

ProfileSet FuzzProfiles() {
  ProfileSet set;
  for (int layout : {0, 1}) set.profiles.push_back(GeneratedProfile(layout));
  set.ProfileCount = static_cast<std::int16_t>(set.profiles.size());
  // Every profile is active, so classification weighs each of them.
  set.ActiveProfileCount = set.ProfileCount;
  return set;
}

PageRun RunPageLoadingInput(const FuzzWorkFolder& work, const ProfileSet& profiles,
                            std::span<const std::uint8_t> data) {
  PageRun run;
  // An empty input has no name byte, and an empty root means the work folder was never made.
  if (data.empty() || work.root().empty()) return run;
  const WorkFolders& folders = work.folders();
  for (const std::string* folder : {&folders.ProcessIn, &folders.ProcessOut, &folders.Temp}) {
    EmptyFolder(*folder);
  }
  const std::string name = PageNameFor(data[0]);
  // The page bytes start after the name byte; only those are written.
  if (!WriteInputFile(folders.ProcessIn + name, AsText(data.subspan(1)))) return run;

  LoadOptions load;
  load.name = name;
  const Expected<Page, PageError> page = LoadPage(folders.ProcessIn + name, load);
  run.loaded = page.ok();
  if (!run.loaded) {
    (void)page.error().LogLine(name);  // the line the run logs for it
    return run;
  }

  const ReadOptions options{kFillThreshold};
  PageReading reading = ReadPage(page->image, page->name, profiles, options);
  run.winner = reading.classification.winner;
  if (reading.Classified()) {
    const Profile& profile = profiles.profiles[static_cast<std::size_t>(run.winner)];
    const FormResult result =
        FormResultOf(profile, page->name, reading.WinnerMatch(), reading.marks);
    (void)WriteFormResult(folders.ProcessOut + ResultFileName(page->name), result);
  }
  // The losers' matches are refined too: that puts the refinement through the
  // weak matches a winner never has.
  for (std::size_t i = 0; i < profiles.profiles.size() && i < reading.matches.size(); ++i) {
    // The winner was already refined and read inside ReadPage.
    if (static_cast<std::int16_t>(i) == run.winner) continue;
    const Profile& profile = profiles.profiles[i];
    ProfileMatch& match = reading.matches[i];
    RefineShifts(page->image, profile, match);
    const std::vector<ReadMark> marks = ReadPageAs(page->image, profile, match, options);
    (void)FormatFormResult(FormResultOf(profile, page->name, match, marks));
  }
  return run;
}

}  // namespace markwise::fuzz
