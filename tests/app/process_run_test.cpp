/*
 * Tests RunProcess end to end on a scratch working folder. Rendered survey pages are dropped into
 * ProcessIn and profiles written from rendered truth are loaded. Each test then checks what the
 * run leaves in ProcessOut, in the process log and on the fake screen: status bar, progress bar,
 * toolbars, lists and message boxes, read through the transcript. The fixture owns the folder, a
 * fixed clock that names the log file, and run hooks whose seconds callback makes every run last 7
 * seconds. Actions between pages are posted with fake.Events.PostAtRound. Parameterised suites
 * cover refusals, the save prompts before a run, and window state with display on and off.
 */
#include "app/process_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/ask_to_save.h"
#include "app/fakes/fake_screen.h"
#include "app/process_window.h"
#include "app/profile_store.h"
#include "engine/analysis/mark_reading.h"
#include "engine/formats/form_result.h"
#include "engine/scratch_folder.h"
#include "engine/storage/folder_listing.h"
#include "formgen/document_files.h"
#include "formgen/form_generator.h"
#include "formgen/truth_profile.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;
namespace fg = formgen;
using fakes::FakeScreen;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

constexpr int kSurvey = 1;   // 60 bubbles, the form on every test page
constexpr int kAnswers = 0;  // 200 bubbles, a second profile to choose against

// A scanned page of a standard form, and which of its bubbles are filled.
struct TestPage {
  std::string tiff;  // the file's bytes, Group 4
  std::set<int> filled;
  fg::GroundTruth truth;
};

// Drawing a letter page takes a while, so each form is drawn once per run of
// the tests; every page of a test is a copy.
const TestPage& PageOf(int variant) {
  // The map is static, so the cache lives for the whole test binary. Entries are never erased and
  // std::map nodes do not move on insert, so the references it returns stay valid.
  static std::map<int, TestPage> pages;
  auto found = pages.find(variant);
  if (found != pages.end()) return found->second;
  const fg::FormLayout layout = fg::StandardLayout(variant);
  fg::RenderOptions options;
  // The filled set is kept beside the page bytes, so tests compare results against it instead of
  // rendering again.
  options.filled = fg::RandomFills(layout.bubbles.size(), 0.3, 11);
  const fg::Page page = fg::RenderForm(layout, options);
  // The process id in the name keeps concurrently running test binaries from sharing the temporary
  // file, which is removed once its bytes are held.
  const std::string path =
      (fs::temp_directory_path() / ("markwise-run-page-" + std::to_string(::getpid()) + ".tif"))
          .string();
  EXPECT_TRUE(fg::SavePage(page.bitmap.get(), path));
  TestPage made{ReadBytes(path), options.filled, page.truth};
  fs::remove(path);
  return pages.emplace(variant, std::move(made)).first->second;
}

// A render with default options is used only for its truth, which profiles are written from. The
// page itself is discarded.
fg::GroundTruth BlankTruth(int variant) {
  return fg::RenderForm(fg::StandardLayout(variant), fg::RenderOptions{}).truth;
}

class ProcessRunTest : public ::testing::Test {
 protected:
  ProcessRunTest() {
    settings.WorkDir = scratch.path().string();
    // Every working subfolder exists before MainWindow is built over WorkDir.
    for (std::string_view name : kWorkFolderNames) fs::create_directory(scratch.path() / name);
    window = std::make_unique<MainWindow>(fake.screen, settings, clock);
    window->toolBars.CreateToolbarButtons();
    // Each clock read takes the next entry, and the last entry repeats once the list runs out.
    // With {1000, 1007} the first read gives 1000 and every later read gives 1007, so a run
    // reports 1007 - 1000 = 7 seconds.
    hooks.seconds = [this] { return seconds.at(std::min(clockReads++, seconds.size() - 1)); };
  }

  const WorkFolders& folders() const { return window->folders; }

  void WriteProfile(int variant, const std::string& name, bool active) {
    // ProfileXml's last argument is the active flag that the refusal cases set false.
    std::ofstream(folders().Profiles + name + ".bsp", std::ios::binary)
        << fg::ProfileXml(BlankTruth(variant), name, "", active);
  }
  // The survey form and the answer sheet, both active unless told otherwise.
  void UseProfiles(bool surveyActive = true, bool answersActive = true) {
    WriteProfile(kSurvey, "Survey", surveyActive);
    WriteProfile(kAnswers, "Answers", answersActive);
    LoadProfiles();
  }
  void LoadProfiles() {
    NullLogSink quiet;
    fakes::FakeStatusBar status;
    // Loading writes to a silent log and a throwaway status bar, so nothing from it shows in the
    // fake screen's panels or transcript. The window state's counts are then copied from what was
    // loaded.
    window->profiles = LoadAllProfiles(folders().Profiles, quiet, status);
    window->state.ProfileCount = window->profiles.ProfileCount;
    window->state.ActiveProfileCount = window->profiles.ActiveProfileCount;
  }

  void AddPage(const std::string& name, int variant = kSurvey) {
    // Every page of one variant is a byte-identical copy of the cached render.
    WriteBytes(folders().ProcessIn + name, PageOf(variant).tiff);
  }
  // Pages in the order the run takes them.
  std::vector<std::string> AddPages(int count) {
    for (int i = 1; i <= count; ++i) AddPage("page" + std::to_string(i) + ".tif");
    // The names are read back from the folder listing, so pages[i] follows the order the run takes
    // them in, not the order they were written.
    return ListNormalFiles(folders().ProcessIn);
  }

  RunSummary Run() {
    // The transcript is cleared first, so line checks see only this run and not the setup before
    // it.
    fake.transcript.Clear();
    return RunProcess(*window, hooks);
  }

  // The process log's lines without their times.
  std::vector<std::string> LogLines() const {
    // The clock is fixed, so every call in a test gets the same log path.
    return LogLinesWithoutTimes(window->processLog.PathFor(clock.Now()));
  }
  bool LogWritten() const { return fs::exists(window->processLog.PathFor(clock.Now())); }

  FormResult ResultOf(const std::string& page) const {
    pugi::xml_document document;
    const auto root = LoadResultDocument(folders().ProcessOut + ResultFileName(page), document);
    EXPECT_TRUE(root.ok()) << root.error();
    FormResult result;
    // On a failed load the EXPECT above records it and an empty result is returned, so callers
    // fail on their own checks.
    if (!root) return result;
    result.profile = root->attribute("Profile").value();
    result.image = root->attribute("Image").value();
    result.confidence = static_cast<std::int16_t>(root->attribute("Confidence").as_int());
    for (pugi::xml_node omr : ResultMarks(*root).children()) {
      result.marks.push_back({omr.attribute("Name").value(),
                              *ParseShift(omr.attribute("Shift").value()),
                              std::string_view(omr.attribute("Checked").value()) == "1"});
    }
    return result;
  }

  // The names of the filled bubbles, from the page's truth.
  static std::vector<std::string> FilledNames(int variant) {
    const TestPage& page = PageOf(variant);
    std::vector<std::string> names;
    for (int index : page.filled) {
      // The filled set holds indices into the truth's bubble list, and each index maps to that
      // bubble's name.
      names.push_back(page.truth.bubbles[static_cast<std::size_t>(index)].name);
    }
    return names;
  }
  static std::vector<std::string> CheckedNames(const FormResult& result) {
    std::vector<std::string> names;
    for (const FormMark& mark : result.marks) {
      if (mark.Checked) names.push_back(mark.Name);
    }
    return names;
  }

  ScratchFolder scratch;
  FixedClock clock;
  AppSettings settings;
  FakeScreen fake;
  std::unique_ptr<MainWindow> window;
  ProcessRunHooks hooks;
  std::vector<std::int64_t> seconds{1000, 1007};
  // Counts the reads of the seconds hook. It starts at 0 in every test because the fixture is
  // rebuilt for each one.
  std::size_t clockReads = 0;
};

TEST_F(ProcessRunTest, WorksThroughTheFolderAndMovesEveryPageWithItsResult) {
  UseProfiles();
  const std::vector<std::string> pages = AddPages(3);

  const RunSummary summary = Run();

  EXPECT_EQ(summary.outcome, RunOutcome::Finished);
  EXPECT_EQ(summary.filesDone, 3);
  // 7 is 1007 minus 1000, the two values the seconds hook returns.
  EXPECT_EQ(summary.seconds, 7);
  EXPECT_THAT(FilesIn(folders().ProcessIn), IsEmpty());
  EXPECT_THAT(FilesIn(folders().ProcessOut),
              UnorderedElementsAre("page1.tif", "page2.tif", "page3.tif", "page1.xml", "page2.xml",
                                   "page3.xml"));
  std::vector<std::string> expected = {"Processing started"};
  for (const std::string& page : pages) {
    // The trailing space is part of the exact log text expected.
    expected.push_back("Image [" + page + "] classified as [Survey] with confidence [100.00] ");
    expected.push_back(page + ": Processing complete");
  }
  // After the pages, a line with an empty page name closes the run. It appears even when no page
  // was read.
  expected.push_back(": Processing complete");
  expected.push_back("Processed 3 Files, 7 Sec.");
  EXPECT_THAT(LogLines(), ElementsAreArray(expected));
  EXPECT_EQ(fake.StatusBar1.Panel("ElapsedTime"), "3 Files, 7 Sec.");
  EXPECT_EQ(fake.StatusBar1.Panel("Message"), "Processed 3 Files, 7 Sec.");
}

TEST_F(ProcessRunTest, TheResultFileHoldsTheMarksOnThePage) {
  UseProfiles();
  AddPage("scan017.tif");
  Run();
  const FormResult result = ResultOf("scan017.tif");
  EXPECT_EQ(result.profile, "Survey");
  EXPECT_EQ(result.image, "scan017.tif");
  EXPECT_EQ(result.confidence, 100);
  // 60 is the survey layout's bubble count: each bubble gets a mark, filled or not.
  ASSERT_EQ(result.marks.size(), 60u);
  EXPECT_THAT(CheckedNames(result), UnorderedElementsAreArray(FilledNames(kSurvey)));
  // The page is an exact copy of the rendered form, so its first mark carries the default Shift.
  EXPECT_EQ(result.marks[0].shift, Shift{});
}

TEST_F(ProcessRunTest, ProcessSingleTakesTheFirstListedPageOnly) {
  settings.ProcessSingle = true;
  UseProfiles();
  const std::vector<std::string> pages = AddPages(3);

  const RunSummary summary = Run();

  EXPECT_EQ(summary.outcome, RunOutcome::Finished);
  EXPECT_THAT(FilesIn(folders().ProcessOut),
              UnorderedElementsAre(pages[0], ResultFileName(pages[0])));
  EXPECT_THAT(FilesIn(folders().ProcessIn), UnorderedElementsAre(pages[1], pages[2]));
  const std::vector<std::string> log = LogLines();
  EXPECT_EQ(std::count(log.begin(), log.end(), pages[0] + ": Processing complete"), 1);
  // Unlike a full run, a single-page run logs no closing line with an empty name.
  EXPECT_THAT(log, Not(Contains(": Processing complete")));
  EXPECT_EQ(log.back(), "Processed 1 Files, 7 Sec.");
}

TEST_F(ProcessRunTest, AFileThatIsNoPageIsMovedWithoutAResult) {
  UseProfiles();
  // A file that is not a page still counts toward filesDone and is moved out, but it gets no
  // result XML.
  WriteBytes(folders().ProcessIn + "notes.txt", "call the printer");
  AddPage("page.tif");

  EXPECT_EQ(Run().filesDone, 2);

  EXPECT_THAT(FilesIn(folders().ProcessOut),
              UnorderedElementsAre("notes.txt", "page.tif", "page.xml"));
  EXPECT_THAT(LogLines(), Contains("notes.txt: Unrecognized File type"));
  EXPECT_THAT(LogLines(), Contains("notes.txt: Processing complete"));
}

TEST_F(ProcessRunTest, AnUnclassifiedPageIsMovedWithoutAResult) {
  UseProfiles();
  AddPage("other.tif", 2);  // the identity exam, for which there is no profile

  Run();

  EXPECT_THAT(FilesIn(folders().ProcessOut), ElementsAre("other.tif"));
  const std::vector<std::string> log = LogLines();
  ASSERT_GE(log.size(), 2u);
  EXPECT_THAT(log[1], ::testing::StartsWith("Image [other.tif] unclassified"));
}

// A scanner that starts its numbering again must not replace a page already
// read; the same page read again does replace itself.
TEST_F(ProcessRunTest, APageNeverReplacesADifferentPageOfItsNameInProcessOut) {
  UseProfiles();
  // page.tif meets a different, older file of its name already in ProcessOut, together with a
  // result marked reviewed. same.tif meets a byte-identical copy of itself.
  WriteBytes(folders().ProcessOut + "page.tif", "an older page.tif");
  WriteBytes(folders().ProcessOut + "page.xml", "<Markwise Reviewed=\"1\"/>");
  AddPage("page.tif");
  AddPage("same.tif");
  WriteBytes(folders().ProcessOut + "same.tif", PageOf(kSurvey).tiff);

  Run();

  EXPECT_EQ(ReadBytes(folders().ProcessOut + "page.tif"), "an older page.tif");
  EXPECT_EQ(ReadBytes(folders().ProcessOut + "page.xml"), "<Markwise Reviewed=\"1\"/>");
  // The new page takes the suffix -2 before the extension, and its result follows that new name.
  EXPECT_EQ(ReadBytes(folders().ProcessOut + "page-2.tif"), PageOf(kSurvey).tiff);
  EXPECT_EQ(ResultOf("page-2.tif").marks.size(), 60u);
  EXPECT_THAT(LogLines(), Contains("page.tif: ProcessOut holds another page of this name; kept "
                                   "as page-2.tif"));
  // Identical bytes replace the file in place, so no -2 copy is made for same.tif.
  EXPECT_EQ(ResultOf("same.tif").marks.size(), 60u);
  EXPECT_FALSE(fs::exists(folders().ProcessOut + "same-2.tif"));
  EXPECT_THAT(FilesIn(folders().ProcessIn), IsEmpty());
}

TEST_F(ProcessRunTest, StopDuringTheSecondPageEndsTheRunAfterIt) {
  UseProfiles();
  const std::vector<std::string> pages = AddPages(5);
  // The stop is posted in round 2, so the second page is finished and counted before the run ends:
  // two pages done, three left in ProcessIn.
  fake.Events.PostAtRound(2, [this] { RequestStop(*window); });

  const RunSummary summary = Run();

  EXPECT_EQ(summary.outcome, RunOutcome::Interrupted);
  EXPECT_EQ(summary.filesDone, 2);
  EXPECT_THAT(FilesIn(folders().ProcessIn), UnorderedElementsAre(pages[2], pages[3], pages[4]));
  EXPECT_TRUE(fs::exists(folders().ProcessOut + pages[1]));
  const std::vector<std::string> log = LogLines();
  ASSERT_GE(log.size(), 3u);
  EXPECT_THAT(std::vector<std::string>(log.end() - 3, log.end()),
              ElementsAre(pages[1] + ": Processing complete", "Processing interrupted by user",
                          "Processed 2 Files, 7 Sec."));
  ASSERT_EQ(fake.MsgBox.asked.size(), 1u);
  EXPECT_EQ(fake.MsgBox.asked[0].text, "Process interrupted by user");
  EXPECT_EQ(fake.MsgBox.asked[0].title, "Stop Markwise Process");
  EXPECT_EQ(fake.MsgBox.asked[0].buttons, PromptButtons::Ok);
}

TEST_F(ProcessRunTest, AStopFromBeforeTheRunIsForgotten) {
  UseProfiles();
  AddPages(2);
  // A stop requested while no run is going sets the flag, but the run forgets it and processes
  // both pages.
  RequestStop(*window);
  EXPECT_TRUE(window->state.StopRequested);

  EXPECT_EQ(Run().outcome, RunOutcome::Finished);
  EXPECT_THAT(FilesIn(folders().ProcessIn), IsEmpty());
}

TEST_F(ProcessRunTest, AnEmptyFolderEndsAtOnce) {
  UseProfiles();
  const RunSummary summary = Run();
  EXPECT_EQ(summary.outcome, RunOutcome::Finished);
  EXPECT_THAT(LogLines(), ElementsAre("Processing started", ": Processing complete",
                                      "Processed 0 Files, 7 Sec."));
  // The bar is set to 0 at the start and at the end. With no pages, no Maximum line is written.
  EXPECT_THAT(fake.LinesOf("ProgressBar1"),
              ElementsAre("ProgressBar1.Value=0", "ProgressBar1.Value=0"));
  // An empty folder is reported in the status bar, not in a message box.
  EXPECT_EQ(fake.StatusBar1.Panel("Message"), "No pages in ProcessIn");
  EXPECT_TRUE(fake.MsgBox.asked.empty());
}

// The status bar's "Progress" panel counts the pages with their rate, and is
// empty again when the run ends.
TEST_F(ProcessRunTest, ProgressShowsTheCountAndTheRate) {
  UseProfiles();
  AddPages(3);
  std::vector<std::string> shown;
  // The panel is read in round 2, while the run is under way.
  fake.Events.PostAtRound(2,
                          [this, &shown] { shown.push_back(fake.StatusBar1.Panel("Progress")); });
  Run();
  ASSERT_EQ(shown.size(), 1u);
  // The panel reads "done / total", here 2 of 3. A rate per second with one decimal may follow it,
  // so the pattern makes that part optional.
  EXPECT_THAT(shown[0], ::testing::MatchesRegex("2 / 3(, [0-9]+\\.[0-9]/s)?"));
  EXPECT_EQ(fake.StatusBar1.Panel("Progress"), "");
}

// Pages that cannot be read do not halt the batch behind a message box: each
// is named in the status bar and the log, and one message sums them up.
TEST_F(ProcessRunTest, RefusedPagesAreSummedUpInOneMessageAtTheEnd) {
  UseProfiles();
  WriteBytes(folders().ProcessIn + "torn1.tif", "not an image");
  WriteBytes(folders().ProcessIn + "torn2.tif", "not an image either");
  AddPage("page.tif");
  EXPECT_EQ(Run().filesDone, 3);
  ASSERT_EQ(fake.MsgBox.asked.size(), 1u);
  EXPECT_EQ(fake.MsgBox.asked[0].text, "2 pages could not be read; see the process log");
  EXPECT_THAT(fake.LinesOf("StatusBar1"),
              Contains(::testing::HasSubstr("Could not read torn1.tif")));
  EXPECT_THAT(LogLines(), Contains(::testing::StartsWith("torn2.tif: ")));
  // RefusedSummary uses the singular for a count of one.
  EXPECT_EQ(RefusedSummary(1), "1 page could not be read; see the process log");
}

// Closing the window during a run asks whether to stop it; Yes stops after
// the page at hand and marks the window to close when the run has ended.
TEST_F(ProcessRunTest, ClosingDuringARunAsksToStopIt) {
  UseProfiles();
  const std::vector<std::string> pages = AddPages(4);
  bool keptOpen = false;
  // The first answer is No: the close is refused and no stop is requested. The second is Yes: the
  // close is still refused while the run goes on, but a stop is requested and CloseWhenRunEnds is
  // set, so only this page is finished.
  fake.Events.PostAtRound(1, [this, &keptOpen] {
    fake.MsgBox.Answer(PromptAnswer::No);
    keptOpen = !AskToStopForClose(*window) && !window->state.StopRequested;
    fake.MsgBox.Answer(PromptAnswer::Yes);
    keptOpen = keptOpen && !AskToStopForClose(*window);
  });
  const RunSummary summary = Run();
  EXPECT_TRUE(keptOpen);
  EXPECT_EQ(summary.outcome, RunOutcome::Interrupted);
  EXPECT_EQ(summary.filesDone, 1);
  EXPECT_TRUE(window->state.CloseWhenRunEnds);
  // No "interrupted" box keeps the closing window waiting.
  EXPECT_EQ(fake.MsgBox.asked.size(), 2u);
  // Once the run has ended, the close is allowed.
  EXPECT_TRUE(AskToStopForClose(*window));
}

TEST_F(ProcessRunTest, TheProgressBarCountsHiddenFilesButTheRunSkipsThem) {
  UseProfiles();
  AddPages(2);
  WriteBytes(folders().ProcessIn + ".scanner-lock", "");

  Run();

  // The maximum counts all three entries, the hidden lock file included. Only the two pages
  // advance the bar before it returns to 0.
  EXPECT_THAT(fake.LinesOf("ProgressBar1"),
              ElementsAre("ProgressBar1.Value=0", "ProgressBar1.Maximum=3", "ProgressBar1.Value=1",
                          "ProgressBar1.Value=2", "ProgressBar1.Value=0"));
  EXPECT_THAT(FilesIn(folders().ProcessIn), ElementsAre(".scanner-lock"));
}

TEST_F(ProcessRunTest, APageDroppedInDuringTheRunIsTakenToo) {
  UseProfiles();
  AddPages(2);
  // The late page arrives in round 1, after the first listing, and the maximum grows from 2 to 3.
  fake.Events.PostAtRound(1, [this] { AddPage("late.tif"); });

  EXPECT_EQ(Run().filesDone, 3);

  EXPECT_THAT(FilesIn(folders().ProcessIn), IsEmpty());
  EXPECT_EQ(fake.ProgressBar1.maximum, 3);
  EXPECT_THAT(fake.LinesOf("ProgressBar1"), Contains("ProgressBar1.Value=3"));
}

// A scanner's batch in one file: its pages are read after it is split, and
// the progress bar counts them in its place.
TEST_F(ProcessRunTest, TheProgressBarCountsThePagesOfASplitDocument) {
  UseProfiles();
  AddPage("single.tif");
  fg::RenderOptions options;
  options.filled = PageOf(kSurvey).filled;
  const fg::Page page = fg::RenderForm(fg::StandardLayout(kSurvey), options);
  // Three pointers to one bitmap make a three-page TIFF of identical pages.
  const std::vector<FIBITMAP*> pages(3, page.bitmap.get());
  ASSERT_TRUE(fg::SaveMultiPageTiff(pages, folders().ProcessIn + "batch.tif"));

  // single.tif plus the three split pages make 4. batch.tif itself is moved to ProcessOut without
  // a result.
  EXPECT_EQ(Run().filesDone, 4);

  EXPECT_EQ(fake.ProgressBar1.maximum, 4);
  EXPECT_THAT(fake.LinesOf("ProgressBar1"), Contains("ProgressBar1.Value=4"));
  EXPECT_THAT(FilesIn(folders().ProcessIn), IsEmpty());
  // Split pages are named after the batch with "-p" and a three-digit page number.
  EXPECT_THAT(FilesIn(folders().ProcessOut),
              UnorderedElementsAre("single.tif", "single.xml", "batch.tif", "batch-p001.tif",
                                   "batch-p001.xml", "batch-p002.tif", "batch-p002.xml",
                                   "batch-p003.tif", "batch-p003.xml"));
  EXPECT_THAT(LogLines(), Contains("batch.tif: split into 3 pages"));
  EXPECT_THAT(CheckedNames(ResultOf("batch-p002.tif")),
              UnorderedElementsAreArray(FilledNames(kSurvey)));
}

TEST_F(ProcessRunTest, AProcessClickDuringARunStartsNoSecondRun) {
  UseProfiles();
  AddPages(3);
  RunSummary nested;
  fake.Events.PostAtRound(1, [&] { nested = RunProcess(*window, hooks); });

  EXPECT_EQ(Run().filesDone, 3);

  // The nested call returns NotStarted and does not log a second start.
  EXPECT_EQ(nested.outcome, RunOutcome::NotStarted);
  const std::vector<std::string> log = LogLines();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Processing started"), 1);
  // Once the run is over, "Process" starts one again.
  AddPages(1);
  // The same fixture runs again, and the guard against a second run is cleared once the first run
  // is over.
  EXPECT_EQ(Run().filesDone, 1);
}

// A folder in ProcessOut under a page's name is no page of ours to replace:
// the page is kept beside it under a free name, with its result.
TEST_F(ProcessRunTest, AFolderInTheWayOfAPageLeavesItAFreeName) {
  UseProfiles();
  const std::vector<std::string> pages = AddPages(3);
  const std::string inTheWay = pages[1];
  // A directory takes the second page's name in ProcessOut.
  fs::create_directory(folders().ProcessOut + inTheWay);

  const RunSummary summary = Run();

  EXPECT_EQ(summary.outcome, RunOutcome::Finished);
  EXPECT_EQ(summary.filesDone, 3);
  EXPECT_THAT(summary.notMoved, IsEmpty());
  EXPECT_THAT(FilesIn(folders().ProcessIn), IsEmpty());
  EXPECT_TRUE(fs::is_directory(folders().ProcessOut + inTheWay));
  // BaseNameOf drops the extension, so page2.tif is kept as page2-2.tif.
  const std::string kept = BaseNameOf(inTheWay) + "-2.tif";
  EXPECT_EQ(ReadBytes(folders().ProcessOut + kept), PageOf(kSurvey).tiff);
  EXPECT_EQ(ResultOf(kept).marks.size(), 60u);
  EXPECT_THAT(LogLines(), Contains(inTheWay +
                                   ": ProcessOut holds another page of this name; "
                                   "kept as " +
                                   kept));
}

// Moved on, the page would lie in ProcessOut without a result, never to be
// read again; left in ProcessIn, the next run reads it.
TEST_F(ProcessRunTest, APageWhoseResultCannotBeWrittenStaysInProcessIn) {
  UseProfiles();
  AddPage("page.tif");
  AddPage("other.tif");
  // A directory named page.xml blocks page.tif's result. other.tif has no such blocker.
  fs::create_directory(folders().ProcessOut + "page.xml");

  const RunSummary summary = Run();

  EXPECT_EQ(summary.outcome, RunOutcome::Finished);
  EXPECT_THAT(summary.notMoved, ElementsAre("page.tif"));
  EXPECT_THAT(FilesIn(folders().ProcessIn), ElementsAre("page.tif"));
  EXPECT_EQ(ReadBytes(folders().ProcessIn + "page.tif"), PageOf(kSurvey).tiff);
  EXPECT_FALSE(fs::exists(folders().ProcessOut + "page.tif"));
  EXPECT_TRUE(fs::exists(folders().ProcessOut + "other.tif"));
  EXPECT_TRUE(fs::exists(folders().ProcessOut + "other.xml"));
  const std::vector<std::string> log = LogLines();
  EXPECT_THAT(log, Contains(::testing::StartsWith("Image [page.tif] result not written: ")));
  EXPECT_THAT(log, Contains("Image [page.tif] left in ProcessIn to be read again"));

  // With the blocker gone, the next run reads the page left in ProcessIn and writes its result.
  fs::remove(folders().ProcessOut + "page.xml");
  Run();
  EXPECT_THAT(FilesIn(folders().ProcessIn), IsEmpty());
  EXPECT_EQ(ResultOf("page.tif").image, "page.tif");
}

TEST_F(ProcessRunTest, EachResultWrittenIsHandedToTheReview) {
  UseProfiles();
  AddPage("page.tif");
  std::vector<std::string> written;
  // The hook gets the path of each result file written, together with the result itself.
  hooks.resultWritten = [&](const std::string& path, const FormResult& result) {
    written.push_back(path);
    EXPECT_EQ(result.image, "page.tif");
    EXPECT_EQ(result.marks.size(), 60u);
  };
  Run();
  EXPECT_THAT(written, ElementsAre(folders().ProcessOut + "page.xml"));
}

// Refusals: nothing moved, nothing logged, one message box.
struct RefusalCase {
  const char* name;
  bool profiles;
  const char* message;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.name;
}

class ProcessRunRefusal : public ProcessRunTest,
                          public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ProcessRunRefusal, NothingIsMovedOrLogged) {
  // Without profiles the folder stays empty. With them, both profiles are written but inactive.
  if (GetParam().profiles) UseProfiles(false, false);
  AddPage("page.tif");

  EXPECT_EQ(Run().outcome, RunOutcome::NotStarted);

  EXPECT_THAT(fake.MsgBox.Texts(), ElementsAre(GetParam().message));
  EXPECT_THAT(FilesIn(folders().ProcessIn), ElementsAre("page.tif"));
  EXPECT_THAT(FilesIn(folders().ProcessOut), IsEmpty());
  EXPECT_FALSE(LogWritten());
  // The transcript holds only the OK message box: nothing else was drawn, moved or logged.
  EXPECT_THAT(fake.transcript.Lines(), ElementsAre(::testing::StartsWith("MsgBox.Ask(Ok: ")));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, ProcessRunRefusal,
    ::testing::Values(
        RefusalCase{"NoProfiles", false, "No Profiles to match images against!"},
        RefusalCase{"NoneActive", true,
                    "None of your Profiles are active! Activate a Profile by checking the PROFILE "
                    "ACTIVE checkbox and clicking the SAVE button."}));

// The unsaved-changes prompts before a run.
struct SavePromptCase {
  const char* name;
  UnsavedWork work;
  PromptAnswer answer;
  bool saveSucceeds;
  bool runs;
  int saves;
  bool dirtyAfter;
};

void PrintTo(const SavePromptCase& c, std::ostream* out) {
  *out << c.name;
}

class ProcessRunSavePrompt : public ProcessRunTest,
                             public ::testing::WithParamInterface<SavePromptCase> {};

TEST_P(ProcessRunSavePrompt, AsksFirstAndRunsOnlyWhenNothingIsLost) {
  const SavePromptCase& c = GetParam();
  UseProfiles();
  AddPage("page.tif");
  const bool profile = c.work == UnsavedWork::Profile;
  // The reference points at whichever dirty flag the case is about. The fake save clears it only
  // when the save succeeds.
  bool& dirty = profile ? window->state.ProfileDirty : window->state.FormDirty;
  dirty = true;
  // The prompt names the profile from this path, so Survey.bsp shows as "Survey".
  window->state.ProfileFilePath = folders().Profiles + "Survey.bsp";
  window->state.ReviewFileName = "scan3.xml";
  // The fake save is given only to the hook for the work under test; the other hook stays unset.
  int saves = 0;
  auto save = [&] {
    ++saves;
    if (c.saveSucceeds) dirty = false;
    return c.saveSucceeds;
  };
  (profile ? hooks.saveProfile : hooks.saveReviewedForm) = save;
  fake.MsgBox.Answer(c.answer);

  const RunSummary summary = Run();

  ASSERT_FALSE(fake.MsgBox.asked.empty());
  EXPECT_EQ(fake.MsgBox.asked[0].text, profile ? "Save changes to Profile \"Survey\"?"
                                               : "Save changes to Form \"scan3.xml\"?");
  EXPECT_EQ(fake.MsgBox.asked[0].buttons, PromptButtons::YesNoCancel);
  EXPECT_EQ(summary.outcome, c.runs ? RunOutcome::Finished : RunOutcome::NotStarted);
  EXPECT_EQ(saves, c.saves);
  EXPECT_EQ(dirty, c.dirtyAfter);
  EXPECT_EQ(FilesIn(folders().ProcessIn).empty(), c.runs);
  EXPECT_EQ(LogWritten(), c.runs);
}

// Cancel never saves and keeps the flag. Yes with a failing save also keeps it and refuses the
// run. No clears the flag without saving and runs.
INSTANTIATE_TEST_SUITE_P(
    Answers, ProcessRunSavePrompt,
    ::testing::Values(
        SavePromptCase{"ProfileCancel", UnsavedWork::Profile, PromptAnswer::Cancel, true, false, 0,
                       true},
        SavePromptCase{"ProfileYes", UnsavedWork::Profile, PromptAnswer::Yes, true, true, 1, false},
        SavePromptCase{"ProfileYesSaveFails", UnsavedWork::Profile, PromptAnswer::Yes, false, false,
                       1, true},
        SavePromptCase{"ProfileNo", UnsavedWork::Profile, PromptAnswer::No, true, true, 0, false},
        SavePromptCase{"FormCancel", UnsavedWork::Form, PromptAnswer::Cancel, true, false, 0, true},
        SavePromptCase{"FormYes", UnsavedWork::Form, PromptAnswer::Yes, true, true, 1, false},
        SavePromptCase{"FormNo", UnsavedWork::Form, PromptAnswer::No, true, true, 0, false}));

// No save hook is set, so Yes cannot save: the run is refused and the changes are kept.
TEST_F(ProcessRunTest, AYesWithoutASaveToCallKeepsTheChangesAndDoesNotRun) {
  UseProfiles();
  window->state.ProfileDirty = true;
  fake.MsgBox.Answer(PromptAnswer::Yes);
  EXPECT_EQ(Run().outcome, RunOutcome::NotStarted);
  EXPECT_TRUE(window->state.ProfileDirty);
}

TEST_F(ProcessRunTest, TheWindowsProfileSaveRunsOnYes) {
  UseProfiles();
  AddPage("page.tif");
  // The profile store's save: a profile whose file cannot be written keeps
  // its changes, and the run does not start.
  window->state.ProfileDirty = true;
  // The folder "missing" does not exist, so the window's own save fails and shows its own message,
  // the second box.
  window->state.ProfileFilePath = folders().Profiles + "missing/Survey.bsp";
  fake.MsgBox.Answer(PromptAnswer::Yes);

  EXPECT_EQ(RunProcess(*window, WindowRunHooks(*window)).outcome, RunOutcome::NotStarted);

  EXPECT_EQ(fake.MsgBox.asked.size(), 2u) << fake.transcript.Text();  // the save's failure
  EXPECT_TRUE(window->state.ProfileDirty);
  EXPECT_THAT(FilesIn(folders().ProcessIn), ElementsAre("page.tif"));
}

TEST_F(ProcessRunTest, BothPromptsComeProfileFirst) {
  UseProfiles();
  window->state.ProfileDirty = window->state.FormDirty = true;
  window->state.ProfileFilePath = "/w/Profiles/Survey.bsp";
  window->state.ReviewFileName = "scan3.xml";
  // No to the profile clears its flag. Cancel to the form then refuses the run, leaving FormDirty
  // set.
  fake.MsgBox.Answer(PromptAnswer::No).Answer(PromptAnswer::Cancel);
  EXPECT_EQ(Run().outcome, RunOutcome::NotStarted);
  EXPECT_THAT(fake.MsgBox.Texts(), ElementsAre("Save changes to Profile \"Survey\"?",
                                               "Save changes to Form \"scan3.xml\"?"));
  EXPECT_FALSE(window->state.ProfileDirty);
  EXPECT_TRUE(window->state.FormDirty);
}

// The window around a run: buttons, editor state, lists and the strip.
class ProcessRunWindow : public ProcessRunTest, public ::testing::WithParamInterface<bool> {
 protected:
  ProcessRunWindow() {
    // The parameter decides whether pages are shown during the run.
    settings.DisplayDuringProcess = GetParam();
    // A profile is open for editing in add-circle mode, its thumbnail selected.
    window->toolBars.ProfileOpened();
    window->state.Editor.AddCircleMode = true;
    fake.ImgThumbnail1.thumbnails = 2;
    fake.ImgThumbnail1.selected = {2};
  }
};

TEST_P(ProcessRunWindow, ButtonsAfterARun) {
  const bool display = GetParam();
  UseProfiles();
  AddPages(2);
  Run();
  const fakes::FakeToolBar& bar = fake.MainToolbar;
  for (const char* key : {"Save", "Delete"}) EXPECT_FALSE(bar.Button(key).enabled) << key;
  for (const char* key : {"ZoomToOrig", "ZoomIn", "ZoomOut", "FitPage", "FitWidth"}) {
    // The zoom buttons follow the display setting, while Save, Delete and the editing tools stay
    // off.
    EXPECT_EQ(bar.Button(key).enabled, display) << key;
  }
  for (const char* key : {"New", "Process", "Stop", "Review"}) {
    EXPECT_TRUE(bar.Button(key).enabled) << key;
  }
  for (const char* key : {"Select", "AddCircle", "Delete"}) {
    EXPECT_FALSE(fake.CfgToolBar.Button(key).enabled) << key;
  }
}

TEST_P(ProcessRunWindow, EditorStateAndListsForARun) {
  const bool display = GetParam();
  UseProfiles();
  AddPages(1);
  Run();
  const EditorState& editor = window->state.Editor;
  EXPECT_TRUE(editor.ShowingRunResult);
  EXPECT_FALSE(editor.AddCircleMode);
  EXPECT_EQ(editor.SelectMode, display);
  EXPECT_THAT(fake.ImgThumbnail1.selected, IsEmpty());
  // The list gets two columns of fixed widths for the run's marks.
  EXPECT_THAT(fake.lvwSettings.columns,
              ElementsAre(fakes::FakeColumn{"OMR Name", 1200}, fakes::FakeColumn{"Val", 400}));
  // Names cannot be edited while the run works; afterwards they can again.
  EXPECT_THAT(fake.LinesOf("lvwSettings.LabelEditing"),
              ElementsAre("lvwSettings.LabelEditing=Manual", "lvwSettings.LabelEditing=Automatic"));
  EXPECT_EQ(fake.lvwSettings.labelEditing, LabelEditing::Automatic);
  // Until the first page shows, the view and the list are empty.
  const auto& lines = fake.transcript.Lines();
  const auto cleared = std::find(lines.begin(), lines.end(), "ImgEdit1.ClearView");
  const auto firstShown = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("ImgEdit1.ShowPage");
  });
  // The view is cleared before any page is shown.
  EXPECT_LT(cleared, firstShown);
}

TEST_P(ProcessRunWindow, AListWithAValColumnKeepsItsColumns) {
  fake.lvwSettings.columns = {{"OMR Name", 1600}, {"Val", 500}};
  UseProfiles();
  Run();
  // An existing Val column keeps its width of 500, while the name column is reset to 1200.
  EXPECT_THAT(fake.lvwSettings.columns,
              ElementsAre(fakes::FakeColumn{"OMR Name", 1200}, fakes::FakeColumn{"Val", 500}));
}

INSTANTIATE_TEST_SUITE_P(DisplayDuringProcess, ProcessRunWindow, ::testing::Bool());

TEST_F(ProcessRunTest, AnEmptyStripHasNoSelectionToClear) {
  UseProfiles();
  Run();
  // With no pages, the thumbnail strip gets no calls at all.
  EXPECT_THAT(fake.LinesOf("ImgThumbnail1"), IsEmpty());
}

TEST_F(ProcessRunTest, WithoutDisplayNothingIsDrawnOrListed) {
  UseProfiles();
  AddPages(1);
  Run();
  // The view is emptied for the run and never given a page.
  for (const std::string& line : fake.LinesOf("ImgEdit1")) {
    // Without display, clearing is the only thing done to the view.
    EXPECT_EQ(line, "ImgEdit1.ClearView");
  }
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 0);
}

TEST_F(ProcessRunTest, WithDisplayEachPageIsShownWithItsMarks) {
  settings.DisplayDuringProcess = true;
  UseProfiles();
  AddPage("page.tif");
  // A view as wide as the page: its fit to the width is 100 %.
  fake.ImgEdit1.viewWidth = PageOf(kSurvey).truth.width;

  Run();

  const TestPage& page = PageOf(kSurvey);
  const std::vector<fg::TruthBubble>& bubbles = page.truth.bubbles;
  ASSERT_EQ(fake.lvwSettings.ItemCount(), 60);
  for (std::size_t j = 0; j < bubbles.size(); ++j) {
    const std::string key = "OMR" + std::to_string(j);
    const bool filled = page.filled.contains(static_cast<int>(j));
    // List rows count from 1, so bubble j is row j + 1, keyed "OMR" followed by j.
    EXPECT_EQ(fake.lvwSettings.ItemKey(static_cast<int>(j) + 1), key);
    EXPECT_EQ(fake.lvwSettings.ItemText(static_cast<int>(j) + 1), bubbles[j].name);
    EXPECT_EQ(fake.lvwSettings.SubItemText(key, 2), filled ? "1" : "0") << key;
    // Drawn at the fitted zoom over the printed circle: the page lies where
    // the profile expects it.
    const int r = 14;
    EXPECT_THAT(
        fake.ImgEdit1.MarksIn(std::to_string(j)),
        ElementsAre(fakes::FakeMark{bubbles[j].x - r, bubbles[j].y - r, 2 * r, 2 * r,
                                    filled ? MarkTool::MarkedCircle : MarkTool::UnmarkedCircle}))
        << key;
  }
  // The page is fitted to the width before its marks are drawn, never shown
  // at another zoom first, and is never painted before its marks are on it;
  // the zoom buttons are off meanwhile.
  const std::vector<std::string> view = fake.LinesOf("ImgEdit1");
  ASSERT_GE(view.size(), 4u);
  EXPECT_THAT(view, ::testing::Not(Contains(::testing::StartsWith("ImgEdit1.Zoom="))));
  EXPECT_THAT(view, ::testing::Not(Contains("ImgEdit1.Render")));
  // The page the run decoded, from memory: no file is read for the view.
  EXPECT_THAT(view[1], ::testing::StartsWith("ImgEdit1.ShowPage("));
  // The second view line is the page itself and the third fits it to the width, so it never shows
  // at another zoom.
  EXPECT_EQ(view[2], "ImgEdit1.FitTo(PageWidth)");
  EXPECT_EQ(view.back(), "ImgEdit1.FitTo(PageWidth)");
  const auto& lines = fake.transcript.Lines();
  const auto zoomOff = std::find(lines.begin(), lines.end(), "MainToolbar[ZoomIn].Enabled=false");
  const auto shown = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("ImgEdit1.ShowPage(");
  });
  const auto zoomOn = std::find(lines.begin(), lines.end(), "MainToolbar[ZoomIn].Enabled=true");
  // The zoom buttons go off before the page is shown and come back on after it.
  EXPECT_LT(zoomOff, shown);
  EXPECT_LT(shown, zoomOn);
  EXPECT_NE(zoomOn, lines.end());
}

TEST_F(ProcessRunTest, WithDisplayAnUnclassifiedPageListsNoMarksOfThePageBefore) {
  settings.DisplayDuringProcess = true;
  UseProfiles();
  const std::vector<std::string> order = AddPages(2);
  // Overwriting the second listed page with variant 2 keeps its place in the listing.
  AddPage(order[1], 2);  // the later page becomes a form without a profile

  Run();

  EXPECT_THAT(LogLines(), Contains(::testing::StartsWith("Image [" + order[1] + "] unclassified")));
  // The list is emptied for the unclassified page and keeps none of the first page's marks.
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 0);
}

}  // namespace
}  // namespace markwise
