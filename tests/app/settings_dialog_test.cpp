/*
 * Tests the settings dialog against fake controls, a fake settings store that records each write
 * as key=value, and a fake prompt. Load reads the store, falls back to the settings in memory
 * where the store has nothing usable, and fills the controls. The change handlers update the
 * labels and the three preview circles. OnSave writes the controls' values to the store in a fixed
 * order and into the AppSettings in memory, makes the working folder's sub-folders and closes the
 * dialog. A dialog opened by the window instead leaves a changed folder for the window to take.
 */
#include "app/settings_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/fakes/fake_prompt.h"
#include "app/fakes/fake_settings_store.h"
#include "engine/scratch_folder.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;
using fakes::FakePrompt;
using fakes::FakeSettingsStore;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The dialog's controls as plain values; the spinners keep to their ranges as
// the real scroll bars do.
class FakeSettingsControls final : public SettingsDialogControls {
 public:
  // Texts the dialog sets, kept so the tests can read them back.
  std::string dirInfo, circleInfo, sizeLabel, thresholdLabel;
  // The folder tree's current folder; ShowFolder replaces it and OnSave reads it back.
  std::string folder = "/home/operator";  // what the folder tree opens on
  int size = 14;
  int threshold = 50;
  InkThreshold ink = InkThreshold::Fixed(1);  // shown at load
  bool processSingle = false;
  bool displayDuringProcess = false;
  // The last three circles drawn, and how many times DrawPreview ran.
  std::array<PreviewCircle, 3> drawn{};
  int previews = 0;
  bool closed = false;

  void SetDirInfo(std::string_view text) override { dirInfo = text; }
  void SetCircleInfo(std::string_view text) override { circleInfo = text; }
  std::string ShownFolder() const override { return folder; }
  void ShowFolder(std::string_view path) override { folder = path; }
  int BubbleSize() const override { return size; }
  void SetBubbleSize(int value) override {
    // Clamped here as on the real control, so by the size cases below a stored 40 shows as 24 and
    // -3 as 6.
    size = std::clamp(value, kBubbleSizeMin, kBubbleSizeMax);
  }
  void SetSizeLabel(std::string_view text) override { sizeLabel = text; }
  // A picture 201 wide and 66 high puts the preview circles at x of 40.2, 100.5 and 160.8, all at
  // y of 33.
  double PictureWidth() const override { return 201; }
  double PictureHeight() const override { return 66; }
  void DrawPreview(const std::array<PreviewCircle, 3>& circles) override {
    drawn = circles;
    ++previews;
  }
  int Threshold() const override { return threshold; }
  void SetThreshold(int value) override {
    threshold = std::clamp(value, kThresholdMin, kThresholdMax);
  }
  void SetThresholdLabel(std::string_view text) override { thresholdLabel = text; }
  InkThreshold InkThresholdChoice() const override { return ink; }
  void ShowInkThreshold(InkThreshold threshold) override { ink = threshold; }
  bool ProcessSingleTicked() const override { return processSingle; }
  void SetProcessSingleTicked(bool ticked) override { processSingle = ticked; }
  bool DisplayDuringProcessTicked() const override { return displayDuringProcess; }
  void SetDisplayDuringProcessTicked(bool ticked) override { displayDuringProcess = ticked; }
  void CloseDialog() override { closed = true; }
};

class SettingsDialogTest : public ::testing::Test {
 protected:
  // A store as start-up leaves it after an earlier start.
  void StoreSettled(const std::string& workDir) {
    // Memory and store agree on the folder, so Load has nothing to repair and writes nothing.
    settings.WorkDir = workDir;
    store.values = {{"WorkDir", workDir},
                    {"VerariZize", "14"},
                    {"FillThreshold", "50"},
                    {"ProcessSingle", "0"},
                    {"DisplayDuringProcess", "1"}};
  }
  // Radii of the left, middle and right preview circles as last drawn.
  std::vector<int> Radii() const {
    return {controls.drawn[0].radius, controls.drawn[1].radius, controls.drawn[2].radius};
  }

  ScratchFolder scratch;
  fs::path root = scratch.path();
  FakeSettingsControls controls;
  AppSettings settings;
  FakeSettingsStore store;
  FakePrompt prompt;
  // Built last, after every object passed to it.
  SettingsDialog dialog{controls, settings, store, prompt};
};

TEST_F(SettingsDialogTest, LoadSetsBothHelpTexts) {
  dialog.Load();
  EXPECT_EQ(controls.dirInfo,
            "Please select a suitable working folder for your application. The required "
            "sub-folders will be automatically created within the selected working folder.");
  EXPECT_TRUE(controls.circleInfo.starts_with("This bubble size is used for Profiling only. You"));
  EXPECT_TRUE(controls.circleInfo.ends_with("create profiles with different bubble sizes."));
}

// A first start proposes a folder in the home folder; Cancel stores and makes nothing.
TEST_F(SettingsDialogTest, FirstStartProposesAFolderAndCancelMakesNothing) {
  dialog.Load();
  // With no stored folder, the tree opens on ProposedWorkDir, a Markwise folder, but nothing is
  // set in memory or written under WorkDir.
  EXPECT_EQ(controls.folder, ProposedWorkDir());
  EXPECT_TRUE(controls.folder.ends_with("/Markwise"));
  EXPECT_TRUE(settings.WorkDir.empty());
  for (const std::string& write : store.writes) EXPECT_FALSE(write.starts_with("WorkDir"));

  // Cancel closes without storing the proposed folder.
  dialog.OnCancel();
  EXPECT_TRUE(controls.closed);
  EXPECT_TRUE(settings.WorkDir.empty());
  EXPECT_EQ(store.values.count("WorkDir"), 0u);
}

TEST_F(SettingsDialogTest, OpensOnTheStoredFolderRatherThanTheOneInMemory) {
  StoreSettled("/srv/forms");
  settings.WorkDir = "/srv/other";
  dialog.Load();
  // The stored folder wins over the one in memory, and since both are readable nothing is written.
  EXPECT_EQ(controls.folder, "/srv/forms");
  EXPECT_THAT(store.writes, IsEmpty());
}

TEST_F(SettingsDialogTest, OpensOnTheFolderInMemoryWhenTheStoreRefusedIt) {
  // A store that refuses writes; Load then keeps and shows the folder already in memory.
  store.writable = false;
  settings.WorkDir = "/home/operator";
  dialog.Load();
  EXPECT_EQ(settings.WorkDir, "/home/operator");
  EXPECT_EQ(controls.folder, "/home/operator");
}

// One stored bubble size: the text in the store (an empty text removes the key), the size and
// label shown, and whether Load writes the default back.
struct StoredSizeCase {
  std::string stored;
  int shown;
  std::string label;
  bool written;
};

class StoredBubbleSize : public SettingsDialogTest,
                         public ::testing::WithParamInterface<StoredSizeCase> {};

TEST_P(StoredBubbleSize, ShowsInRangeAndWritesOnlyTheMissingDefault) {
  StoreSettled("/srv/forms");
  if (GetParam().stored.empty()) {
    store.values.erase("VerariZize");
  } else {
    store.values["VerariZize"] = GetParam().stored;
  }
  dialog.Load();
  EXPECT_EQ(controls.size, GetParam().shown);
  EXPECT_EQ(controls.sizeLabel, GetParam().label);
  EXPECT_EQ(dialog.CurrentBubbleSize(), GetParam().shown);
  // Only a missing or unreadable size, or zero, is replaced by the default 14 and written; sizes
  // out of range are only clamped on screen.
  if (GetParam().written) {
    EXPECT_THAT(store.writes, ElementsAre("VerariZize=14"));
  } else {
    EXPECT_THAT(store.writes, IsEmpty());
  }
}

// The label runs from one below the size to one above it, so a stored 9 reads 8 - 10.
INSTANTIATE_TEST_SUITE_P(Sizes, StoredBubbleSize,
                         ::testing::Values(StoredSizeCase{"0", 14, "13 - 15", true},
                                           StoredSizeCase{"", 14, "13 - 15", true},
                                           StoredSizeCase{"abc", 14, "13 - 15", true},
                                           StoredSizeCase{"9", 9, "8 - 10", false},
                                           StoredSizeCase{"40", 24, "23 - 25", false},
                                           StoredSizeCase{"-3", 6, "5 - 7", false}));

TEST_F(SettingsDialogTest, StoredThresholdReplacesTheOneInMemoryEvenOnCancel) {
  StoreSettled("/srv/forms");
  store.values["FillThreshold"] = "75";
  settings.FillThreshold = 50;
  dialog.Load();
  // Load shows 75 and also sets it in memory, so Cancel keeps it even though nothing is written.
  EXPECT_EQ(controls.thresholdLabel, "75");
  EXPECT_EQ(controls.threshold, 75);
  dialog.OnCancel();
  EXPECT_EQ(settings.FillThreshold, 75);
  EXPECT_THAT(store.writes, IsEmpty());
}

TEST_F(SettingsDialogTest, ThresholdOutsideTheRangeIsShownClamped) {
  StoreSettled("/srv/forms");
  store.values["FillThreshold"] = "250";
  dialog.Load();
  // The spinner clamps 250 to 100, and the label follows the clamped value.
  EXPECT_EQ(controls.threshold, 100);
  EXPECT_EQ(controls.thresholdLabel, "100");
}

TEST_F(SettingsDialogTest, UnreadableThresholdKeepsTheOneInMemory) {
  StoreSettled("/srv/forms");
  store.values.erase("FillThreshold");
  settings.FillThreshold = 60;
  dialog.Load();
  // With no stored threshold, the 60 in memory is kept and shown.
  EXPECT_EQ(settings.FillThreshold, 60);
  EXPECT_EQ(controls.thresholdLabel, "60");
}

TEST_F(SettingsDialogTest, TicksFollowTheSettingsInMemory) {
  StoreSettled("/srv/forms");
  settings.ProcessSingle = true;
  settings.DisplayDuringProcess = false;
  dialog.Load();
  // The store holds 0 and 1 for these ticks, yet they follow memory's true and false.
  EXPECT_TRUE(controls.processSingle);
  EXPECT_FALSE(controls.displayDuringProcess);
}

// A spinner size and the radii drawn for it.
struct PreviewCase {
  int size;
  std::vector<int> radii;
};

class PreviewRadii : public SettingsDialogTest,
                     public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(PreviewRadii, DrawsOneSmallerAndOneLarger) {
  StoreSettled("/srv/forms");
  dialog.Load();
  controls.size = GetParam().size;
  dialog.OnBubbleSizeChanged();
  // Radii are one below the size, the size and one above it, so 14 gives 13, 14, 15; the cases
  // cover both ends of the range, 6 and 24.
  EXPECT_EQ(Radii(), GetParam().radii);
  EXPECT_EQ(controls.sizeLabel,
            std::to_string(GetParam().size - 1) + " - " + std::to_string(GetParam().size + 1));
  EXPECT_EQ(dialog.CurrentBubbleSize(), GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PreviewRadii,
                         ::testing::Values(PreviewCase{6, {5, 6, 7}}, PreviewCase{14, {13, 14, 15}},
                                           PreviewCase{24, {23, 24, 25}}));

TEST_F(SettingsDialogTest, PreviewCirclesSitOnTheCentreLineAtFifths) {
  StoreSettled("/srv/forms");
  dialog.Load();
  // The settled size 14 gives radii 13, 14, 15; x is a fifth, a half and four fifths of 201, and y
  // is half of 66.
  EXPECT_EQ(controls.drawn[0], (PreviewCircle{201.0 / 5, 33, 13}));
  EXPECT_EQ(controls.drawn[1], (PreviewCircle{100.5, 33, 14}));
  EXPECT_EQ(controls.drawn[2], (PreviewCircle{201.0 * 4 / 5, 33, 15}));
}

TEST_F(SettingsDialogTest, ThresholdLabelFollowsTheSpinner) {
  StoreSettled("/srv/forms");
  dialog.Load();
  controls.threshold = 33;
  dialog.OnThresholdChanged();
  EXPECT_EQ(controls.thresholdLabel, "33");
}

TEST_F(SettingsDialogTest, ResetSetsOnlyTheBubbleSize) {
  StoreSettled("/srv/forms");
  dialog.Load();
  controls.size = 20;
  controls.threshold = 70;
  controls.processSingle = true;
  dialog.OnBubbleSizeChanged();
  // Reset puts 14 back with its label and preview, leaves the threshold and ticks as the operator
  // set them, and writes nothing before Save.
  dialog.OnResetSize();
  EXPECT_EQ(controls.size, 14);
  EXPECT_EQ(dialog.CurrentBubbleSize(), 14);
  EXPECT_EQ(controls.sizeLabel, "13 - 15");
  EXPECT_EQ(Radii(), (std::vector<int>{13, 14, 15}));
  EXPECT_EQ(controls.threshold, 70);
  EXPECT_TRUE(controls.processSingle);
  EXPECT_THAT(store.writes, IsEmpty());
}

TEST_F(SettingsDialogTest, SaveWritesEveryValueInOrderAndMakesTheFolders) {
  StoreSettled("/srv/forms");
  dialog.Load();
  controls.size = 18;
  dialog.OnBubbleSizeChanged();
  controls.threshold = 65;
  controls.processSingle = true;
  controls.displayDuringProcess = false;
  controls.folder = root.string();
  dialog.OnSave();

  // The writes go in the order size, fill threshold, the two ticks and the folder last, and each
  // value also lands in memory; the Log folder shows the sub-folders were made.
  EXPECT_THAT(store.writes, ElementsAre("VerariZize=18", "FillThreshold=65", "ProcessSingle=1",
                                        "DisplayDuringProcess=0", "WorkDir=" + root.string()));
  EXPECT_EQ(settings.VerariZize, 18);
  EXPECT_EQ(settings.FillThreshold, 65);
  EXPECT_TRUE(settings.ProcessSingle);
  EXPECT_FALSE(settings.DisplayDuringProcess);
  EXPECT_EQ(settings.WorkDir, root.string());
  EXPECT_TRUE(fs::is_directory(root / "Log"));
  EXPECT_TRUE(controls.closed);
}

TEST_F(SettingsDialogTest, SaveWithAFolderThatCannotTakeSubFoldersWritesThePreviousOneBack) {
  StoreSettled(root.string());
  settings.WorkDir = root.string();
  dialog.Load();
  controls.threshold = 40;
  controls.folder = (root / "gone" / "deeper").string();
  dialog.OnSave();

  // The folder gone does not exist, so deeper cannot be made: the operator is told once under the
  // title Working Directory, the previous folder is written back last, the other values are still
  // saved and the dialog closes.
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(prompt.asked[0].title, "Working Directory");
  EXPECT_EQ(store.writes.back(), "WorkDir=" + root.string());
  EXPECT_EQ(settings.WorkDir, root.string());
  EXPECT_EQ(settings.FillThreshold, 40);
  EXPECT_EQ(store.values["FillThreshold"], "40");
  EXPECT_TRUE(controls.closed);
}

// A name typed into the path field is a folder the operator wants: it is made
// with its sub-folders, as long as the folder above it exists.
TEST_F(SettingsDialogTest, SaveMakesATypedFolderThatDoesNotExistYet) {
  // No StoreSettled here, so this is a first start; the parent of Forms is the scratch folder,
  // which exists.
  dialog.Load();
  controls.folder = (root / "Forms").string();
  dialog.OnSave();
  EXPECT_THAT(prompt.asked, IsEmpty());
  EXPECT_EQ(settings.WorkDir, controls.folder);
  // ProcessIn shows that the sub-folders came with the typed folder.
  EXPECT_TRUE(fs::is_directory(root / "Forms" / "ProcessIn"));
  EXPECT_EQ(store.values["WorkDir"], controls.folder);
}

// From the open window another folder is the window's to take: the dialog
// saves the other values, and neither makes the folder nor stores it.
TEST_F(SettingsDialogTest, OpenedByTheWindowAnotherFolderIsLeftForTheWindow) {
  // A second dialog on the same fakes, opened by the window.
  SettingsDialog byWindow{controls, settings, store, prompt, FolderTaking::ByWindow};
  StoreSettled(root.string());
  byWindow.Load();
  controls.threshold = 44;
  controls.folder = (root / "Elsewhere").string();
  byWindow.OnSave();

  // FolderToTake holds the chosen folder for the window; memory, store and disk keep the old one,
  // while the threshold is saved as usual.
  EXPECT_EQ(byWindow.FolderToTake(), (root / "Elsewhere").string());
  EXPECT_EQ(settings.WorkDir, root.string());
  EXPECT_EQ(store.values["WorkDir"], root.string());
  EXPECT_EQ(store.values["FillThreshold"], "44");
  for (const std::string& write : store.writes) EXPECT_FALSE(write.starts_with("WorkDir"));
  EXPECT_FALSE(fs::exists(root / "Elsewhere"));
  EXPECT_TRUE(controls.closed);
}

TEST_F(SettingsDialogTest, OpenedByTheWindowTheSameFolderIsSavedAsBefore) {
  SettingsDialog byWindow{controls, settings, store, prompt, FolderTaking::ByWindow};
  StoreSettled(root.string());
  byWindow.Load();
  // A trailing slash still counts as the same folder, so nothing is left to take and the folder is
  // made and stored as in a dialog of its own.
  controls.folder = root.string() + "/";
  byWindow.OnSave();
  EXPECT_FALSE(byWindow.FolderToTake());
  EXPECT_TRUE(fs::is_directory(root / "Log"));
  EXPECT_EQ(store.writes.back().rfind("WorkDir=", 0), 0u);
}

TEST_F(SettingsDialogTest, FailedWritesStillSetTheValuesInMemory) {
  StoreSettled(root.string());
  dialog.Load();
  // Writes fail only after Load, so Load saw an ordinary store.
  store.writable = false;
  controls.threshold = 90;
  controls.folder = root.string();
  dialog.OnSave();
  EXPECT_EQ(settings.FillThreshold, 90);
  EXPECT_EQ(settings.WorkDir, root.string());
  // A refused write changes nothing in memory and brings no prompt.
  EXPECT_TRUE(prompt.asked.empty());
}

// ---- The ink threshold ------------------------------------------------------------------

TEST_F(SettingsDialogTest, ShowsTheInkThresholdInMemory) {
  StoreSettled("/srv/forms");
  settings.Threshold = InkThreshold::Fixed(90);
  dialog.Load();
  // Load shows the Fixed(90) in memory; Cancel keeps it and writes nothing.
  EXPECT_EQ(controls.ink, InkThreshold::Fixed(90));
  dialog.OnCancel();
  EXPECT_EQ(settings.Threshold, InkThreshold::Fixed(90));
  EXPECT_THAT(store.writes, IsEmpty());
}

// stored is the text under the Threshold key, chosen is the control's value at save, and writes
// are the Threshold writes expected.
struct InkSaveCase {
  const char* stored;  // null: none stored
  InkThreshold chosen;
  std::vector<std::string> writes;  // of Threshold
};

class SavedInkThreshold : public SettingsDialogTest,
                          public ::testing::WithParamInterface<InkSaveCase> {};

// Written after the fill threshold, and only when the choice changes what the
// store means: a store without the setting, or with one it cannot read, means
// automatic.
TEST_P(SavedInkThreshold, IsWrittenOnlyWhenTheChoiceChangesWhatTheStoreMeans) {
  StoreSettled(root.string());
  if (GetParam().stored != nullptr) store.values["Threshold"] = GetParam().stored;
  dialog.Load();
  controls.ink = GetParam().chosen;
  controls.folder = root.string();
  dialog.OnSave();
  EXPECT_EQ(settings.Threshold, GetParam().chosen);
  // The expected list is built in save order: size and fill threshold, then any Threshold write,
  // then the two ticks and the folder; DisplayDuringProcess is 0 because the tick follows memory,
  // not the store's 1.
  std::vector<std::string> expected = {"VerariZize=14", "FillThreshold=50"};
  expected.insert(expected.end(), GetParam().writes.begin(), GetParam().writes.end());
  for (const char* rest : {"ProcessSingle=0", "DisplayDuringProcess=0"}) expected.push_back(rest);
  expected.push_back("WorkDir=" + root.string());
  EXPECT_EQ(store.writes, expected);
}

// Nothing is written when the store already means the choice: a missing key, nonsense and auto all
// mean automatic, and 128 means Fixed(128); a missing key with 128 chosen, 128 changed to 140, and
// 90 changed to automatic are each written.
INSTANTIATE_TEST_SUITE_P(
    Choices, SavedInkThreshold,
    ::testing::Values(InkSaveCase{nullptr, InkThreshold::Auto(), {}},
                      InkSaveCase{"nonsense", InkThreshold::Auto(), {}},
                      InkSaveCase{"auto", InkThreshold::Auto(), {}},
                      InkSaveCase{"128", InkThreshold::Fixed(128), {}},
                      InkSaveCase{nullptr, InkThreshold::Fixed(128), {"Threshold=128"}},
                      InkSaveCase{"128", InkThreshold::Fixed(140), {"Threshold=140"}},
                      InkSaveCase{"90", InkThreshold::Auto(), {"Threshold=auto"}}));

}  // namespace
}  // namespace markwise
