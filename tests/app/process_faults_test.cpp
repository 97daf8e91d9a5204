// A process run whose files change under it: a page that goes or turns into
// something else just before it loads, the Log folder or the whole working
// folder removed between pages. The run says what happened, goes on with the
// other pages and ends as usual.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "app/fakes/fake_screen.h"
#include "app/process_run.h"
#include "app/process_window.h"
#include "app/profile_store.h"
#include "decode/image_decoding.h"
#include "engine/formats/form_result.h"
#include "engine/scratch_folder.h"
#include "engine/storage/folder_listing.h"
#include "formgen/form_generator.h"
#include "formgen/truth_profile.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;
namespace fg = formgen;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

constexpr int kSurvey = 1;

// A filled survey page, drawn once for all tests: the bytes of its TIFF.
const std::string& SurveyPage() {
  static const std::string bytes = [] {
    fg::RenderOptions options;
    options.filled = fg::RandomFills(fg::StandardLayout(kSurvey).bubbles.size(), 0.3, 11);
    const fg::Page page = fg::RenderForm(fg::StandardLayout(kSurvey), options);
    ScratchFolder scratch;
    const std::string path = scratch.File("page.tif");
    EXPECT_TRUE(fg::SavePage(page.bitmap.get(), path));
    return ReadBytes(path);
  }();
  return bytes;
}

class ProcessFaults : public ::testing::Test {
 protected:
  ProcessFaults() {
    settings.WorkDir = scratch.path().string();
    for (std::string_view name : kWorkFolderNames) fs::create_directory(scratch.path() / name);
    window = std::make_unique<MainWindow>(fake.screen, settings, clock);
    window->toolBars.CreateToolbarButtons();
    std::ofstream(folders().Profiles + "Survey.bsp", std::ios::binary) << fg::ProfileXml(
        fg::RenderForm(fg::StandardLayout(kSurvey), fg::RenderOptions{}).truth, "Survey", "", true);
    NullLogSink quiet;
    fakes::FakeStatusBar status;
    window->profiles = LoadAllProfiles(folders().Profiles, quiet, status);
    window->state.ProfileCount = window->profiles.ProfileCount;
    window->state.ActiveProfileCount = window->profiles.ActiveProfileCount;
    for (const char* page : {"a.tif", "b.tif", "c.tif"}) {
      WriteBytes(folders().ProcessIn + page, SurveyPage());
    }
    // The order the run takes them in.
    pages = ListNormalFiles(folders().ProcessIn);
  }

  const WorkFolders& folders() const { return window->folders; }

  RunSummary Run() {
    ProcessRunHooks hooks;
    hooks.seconds = [] { return std::int64_t{100}; };
    return RunProcess(*window, hooks);
  }

  // Runs `act` once, just as the page `name` starts to load: after the run
  // has taken its name from the listing, before the file is read.
  void WhenLoading(const std::string& name, std::function<void()> act) {
    fake.transcript.onLine = [this, name, act = std::move(act)](const std::string& line) {
      if (line != "StatusBar1[Message]=" + name) return;
      const std::function<void()> once = act;  // clearing onLine ends this lambda
      fake.transcript.onLine = nullptr;
      once();
    };
  }

  std::vector<std::string> LogLines() const {
    return LogLinesWithoutTimes(window->processLog.PathFor(clock.Now()));
  }
  bool HasResult(const std::string& page) const {
    pugi::xml_document document;
    return LoadResultDocument(folders().ProcessOut + ResultFileName(page), document).ok();
  }

  ScratchFolder scratch;
  FixedClock clock;
  AppSettings settings;
  fakes::FakeScreen fake;
  std::unique_ptr<MainWindow> window;
  std::vector<std::string> pages;
};

enum class Change { Removed, Folder, DanglingLink, Text };

struct VanishCase {
  const char* name;
  Change change;
  bool movedOut;            // the changed entry ends in ProcessOut
  const char* moveFailure;  // part of the log line when it stays, else null
};

void PrintTo(const VanishCase& c, std::ostream* out) {
  *out << c.name;
}

// Second: decoded in the decoder process, where the page is sent to the
// decoder while the page before it is read, before it changes.
class PageChangedBeforeLoading
    : public ProcessFaults,
      public ::testing::WithParamInterface<std::tuple<VanishCase, bool>> {
 protected:
  void TearDown() override { ConfigureImageDecoding({}); }
};

TEST_P(PageChangedBeforeLoading, IsRefusedAndTheRunGoesOn) {
  const VanishCase& c = std::get<0>(GetParam());
  if (std::get<1>(GetParam())) ConfigureImageDecoding({MARKWISE_DECODE});
  const std::string page = pages[1];
  const std::string path = folders().ProcessIn + page;
  WhenLoading(page, [&] {
    fs::remove(path);
    switch (c.change) {
      case Change::Removed:
        break;
      case Change::Folder:
        fs::create_directory(path);
        break;
      case Change::DanglingLink:
        fs::create_symlink(scratch.File("nowhere.tif"), path);
        break;
      case Change::Text:
        std::ofstream(path) << "no longer a page";
        break;
    }
  });

  const RunSummary summary = Run();

  EXPECT_EQ(summary.outcome, RunOutcome::Finished);
  EXPECT_EQ(summary.filesDone, 3);
  const std::vector<std::string> log = LogLines();
  EXPECT_THAT(log, Contains(page + ": Image not in bitmap format"));
  // Counted in the one message at the end of the run, not a box of its own.
  EXPECT_THAT(fake.MsgBox.asked,
              Contains(::testing::Field(&fakes::AskedPrompt::text,
                                        "1 page could not be read; see the process log")));
  EXPECT_FALSE(HasResult(page));
  if (c.movedOut) {
    EXPECT_TRUE(fs::exists(fs::symlink_status(folders().ProcessOut + page)));
  } else {
    EXPECT_FALSE(fs::exists(fs::symlink_status(folders().ProcessOut + page)));
  }
  if (c.moveFailure != nullptr) {
    EXPECT_THAT(log, Contains(AllOf(StartsWith("Image [" + page + "] not moved to ProcessOut"),
                                    HasSubstr(c.moveFailure))));
  }
  if (c.change == Change::Folder) EXPECT_TRUE(fs::is_directory(path));
  for (const std::string& other : {pages[0], pages[2]}) {
    EXPECT_TRUE(fs::exists(folders().ProcessOut + other)) << other;
    EXPECT_TRUE(HasResult(other)) << other;
  }
  EXPECT_EQ(log.back(), "Processed 3 Files, 0 Sec.");
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PageChangedBeforeLoading,
    ::testing::Combine(
        ::testing::Values(VanishCase{"Removed", Change::Removed, false, "No such file"},
                          VanishCase{"Folder", Change::Folder, false, "is a folder, not a file"},
                          VanishCase{"DanglingLink", Change::DanglingLink, true, nullptr},
                          VanishCase{"Text", Change::Text, true, nullptr}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<VanishCase, bool>>& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "Apart" : "Here");
    });

// Logging is a record, not a condition of the run: every page is still read
// and moved, and the bar keeps saying that the log is not written.
TEST_F(ProcessFaults, TheLogFolderRemovedDuringARunStopsNothing) {
  fake.Events.PostAtRound(1, [&] { fs::remove_all(folders().Log); });

  const RunSummary summary = Run();

  EXPECT_EQ(summary.outcome, RunOutcome::Finished);
  EXPECT_EQ(summary.filesDone, 3);
  EXPECT_THAT(FilesIn(folders().ProcessIn), IsEmpty());
  for (const std::string& page : pages) EXPECT_TRUE(HasResult(page)) << page;
  EXPECT_EQ(fake.StatusBar1.Panel("Message"),
            "The log could not be written: " + window->processLog.PathFor(clock.Now()));
  EXPECT_EQ(fake.StatusBar1.Panel("ElapsedTime"), "3 Files, 0 Sec.");
}

// The whole working folder gone between two pages: the run ends when ProcessIn
// has nothing more to give, without a crash, and says the log is not written.
TEST_F(ProcessFaults, TheWorkingFolderRemovedDuringARunEndsItCleanly) {
  fake.Events.PostAtRound(1, [&] { fs::remove_all(scratch.path()); });

  const RunSummary summary = Run();

  EXPECT_EQ(summary.outcome, RunOutcome::Finished);
  EXPECT_EQ(summary.filesDone, 1);
  EXPECT_FALSE(fs::exists(scratch.path()));
  EXPECT_THAT(fake.StatusBar1.Panel("Message"), StartsWith("The log could not be written: "));
  EXPECT_EQ(fake.StatusBar1.Panel("ElapsedTime"), "1 Files, 0 Sec.");
}

// A page that brings the decoder down costs only that page: the log says why,
// a fresh decoder reads the next one, and every page ends in ProcessOut.
TEST_F(ProcessFaults, APageThatCrashesTheDecoderIsRefusedAndTheRunGoesOn) {
  // Crashes on its first start, once it has the request in hand (the first
  // page is looked into for more pages first), then serves as the real
  // decoder.
  const std::string marker = scratch.File("crashed");
  const std::string decoder = scratch.File("decoder");
  WriteBytes(decoder, "#!/bin/sh\nif [ -e '" + marker +
                          "' ]; then exec '" MARKWISE_DECODE "' \"$@\"; fi\ntouch '" + marker +
                          "'\ndd bs=1 count=1 <&3 >/dev/null 2>&1\nkill -SEGV $$\n");
  fs::permissions(decoder, fs::perms::owner_all);
  ConfigureImageDecoding({decoder});

  const RunSummary summary = Run();
  ConfigureImageDecoding({});

  EXPECT_EQ(summary.outcome, RunOutcome::Finished);
  EXPECT_EQ(summary.filesDone, 3);
  EXPECT_THAT(LogLines(),
              Contains(pages[0] + ": Image not in bitmap format (the image decoder stopped on "
                                  "signal 11 (Segmentation fault))"));
  EXPECT_THAT(FilesIn(folders().ProcessIn), IsEmpty());
  EXPECT_FALSE(HasResult(pages[0]));
  EXPECT_TRUE(HasResult(pages[1])) << ::testing::PrintToString(LogLines());
  EXPECT_TRUE(HasResult(pages[2]));
}

}  // namespace
}  // namespace markwise
