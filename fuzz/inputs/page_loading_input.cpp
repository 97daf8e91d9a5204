#include "inputs/page_loading_input.h"

#include <string_view>
#include <vector>

#include "engine/analysis/form_classification.h"
#include "engine/formats/form_result.h"
#include "engine/storage/log_sink.h"
#include "engine/analysis/mark_reading.h"
#include "engine/pipeline/operator_feedback.h"
#include "engine/pipeline/page_loading.h"
#include "engine/formats/profile_file.h"
#include "engine/analysis/shift_refinement.h"
#include "formgen/form_generator.h"
#include "formgen/truth_profile.h"

namespace markwise::fuzz {

namespace {

constexpr int kSeedDpi = 75;
constexpr std::int16_t kFillThreshold = 50;  // the settings' default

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

void ReadAgainst(const LoadedPage& page, const Profile& profile, ProfileMatch& match,
                 const WorkFolders& folders, bool write) {
  RefineShifts(page.image, profile, match);
  const std::vector<ReadMark> marks = ReadMarks(page.image, profile, match, kFillThreshold);
  const FormResult result = FormResultOf(profile, page.currentPageName, match, marks);
  if (write) {
    (void)WriteFormResult(folders.ProcessOut + ResultFileName(page.currentPageName), result);
  } else {
    (void)FormatFormResult(result);
  }
}

}  // namespace

std::string PageNameFor(std::uint8_t first) {
  return "page." + std::string(kPageExtensions[first % kPageExtensions.size()]);
}

ProfileSet FuzzProfiles() {
  ProfileSet set;
  for (int layout : {0, 1}) set.profiles.push_back(GeneratedProfile(layout));
  set.ProfileCount = static_cast<std::int16_t>(set.profiles.size());
  set.ActiveProfileCount = set.ProfileCount;
  return set;
}

PageRun RunPageLoadingInput(const FuzzWorkFolder& work, const ProfileSet& profiles,
                            std::span<const std::uint8_t> data) {
  PageRun run;
  if (data.empty() || work.root().empty()) return run;
  const WorkFolders& folders = work.folders();
  for (const std::string* folder : {&folders.ProcessIn, &folders.ProcessOut, &folders.Temp}) {
    EmptyFolder(*folder);
  }
  LoadedPage page;
  page.currentPageName = PageNameFor(data[0]);
  if (!WriteInputFile(folders.ProcessIn + page.currentPageName, AsText(data.subspan(1)))) {
    return run;
  }

  NullLogSink log;
  NullStatusBar status;
  SilentPrompt prompt;
  NullPageDisplay view;
  const PageLoadContext context{folders, true, log, status, prompt, view};
  run.loaded = LoadScannedPage(page, "", context);
  if (!run.loaded) return run;

  std::vector<ProfileMatch> matches;
  run.winner = ClassifyPage(page.image, page.currentPageName, profiles, matches, log);
  for (std::size_t i = 0; i < profiles.profiles.size() && i < matches.size(); ++i) {
    const bool winner = static_cast<std::int16_t>(i) == run.winner;
    ReadAgainst(page, profiles.profiles[i], matches[i], folders, winner);
  }
  return run;
}

}  // namespace markwise::fuzz
