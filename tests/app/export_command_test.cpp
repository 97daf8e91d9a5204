/*
 * Tests the export command in three layers. ExportChoicesOf turns the dialog's answers into export
 * choices or a reason for refusing them. ExportRequestOf turns those choices, plus the folders and
 * settings, into the engine's request. OnExportCommand drives the whole flow against a scripted
 * dialog. FakeExportDialog hands out scripted answers and cancels once they run out, while the
 * ProfileWindow fixture supplies the window, settings, folders and fake message box and status
 * bar.
 */
#include "app/export_command.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/profile_window.h"

namespace markwise {
namespace {

// Answers the dialog from a script and records what it proposed.
struct FakeExportDialog final : ExportDialog {
  std::vector<std::optional<ExportDialogChoices>> answers;  // taken from the front
  // Every proposal the command made, one per Ask call, so tests can check what the dialog was
  // opened with each time.
  std::vector<ExportDialogChoices> proposed;
  // Only the names from the latest Ask; each call overwrites them.
  std::vector<std::string> profiles;
  int progressShown = 0;
  int progressEnded = 0;

  std::optional<ExportDialogChoices> Ask(const ExportDialogChoices& proposal,
                                         const std::vector<std::string>& names) override {
    proposed.push_back(proposal);
    profiles = names;
    // An empty script means the operator cancelled; tests that leave answers empty rely on this to
    // end the command after one showing.
    if (answers.empty()) return std::nullopt;
    const std::optional<ExportDialogChoices> answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  void ShowProgress(std::size_t, std::size_t) override { ++progressShown; }
  void EndProgress() override { ++progressEnded; }
};

// Builds dialog choices in field order: the two folder flags, the profile, the file path and the
// one-row-per-bubble flag, which defaults to off.
ExportDialogChoices Choices(bool out, bool final, std::string profile, std::string file,
                            bool bubbleRows = false) {
  return ExportDialogChoices{out, final, std::move(profile), std::move(file), bubbleRows};
}

// The expected outcome for one set of dialog choices; from and profile are checked only when
// accepted is true.
struct ChoicesCase {
  ExportDialogChoices dialog;
  bool accepted;
  std::vector<ExportFolder> from;
  std::optional<std::string> profile;
};

class ExportDialogChoicesTo : public ::testing::TestWithParam<ChoicesCase> {};

TEST_P(ExportDialogChoicesTo, TheCommandLinesChoicesOrAReason) {
  const ChoicesCase& c = GetParam();
  std::string problem;
  const std::optional<ExportChoices> choices = ExportChoicesOf(c.dialog, problem);
  // The reason is printed on a mismatch, so an unexpected refusal shows why.
  ASSERT_EQ(choices.has_value(), c.accepted) << problem;
  if (!choices) {
    // A refusal must always come with a reason for the operator.
    EXPECT_FALSE(problem.empty());
    return;
  }
  EXPECT_EQ(choices->from, c.from);
  EXPECT_EQ(choices->profile, c.profile);
  EXPECT_EQ(choices->out, c.dialog.out);
  EXPECT_EQ(choices->longTable, c.dialog.oneRowPerBubble);
}

using F = ExportFolder;
// Cases in order: both folders give ProcessOut then ProcessFinal; an upper-case .CSV extension is
// accepted and keeps the named profile; out alone works; no folder, an empty path and an .ods file
// are all refused; an empty profile name becomes no profile.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportDialogChoicesTo,
    ::testing::Values(
        ChoicesCase{Choices(true, true, "", "/t/a.xlsx"),
                    true,
                    {F::kProcessOut, F::kProcessFinal},
                    std::nullopt},
        ChoicesCase{
            Choices(false, true, "quiz", "/t/a.CSV", true), true, {F::kProcessFinal}, "quiz"},
        ChoicesCase{Choices(true, false, "", "/t/a.csv"), true, {F::kProcessOut}, std::nullopt},
        ChoicesCase{Choices(false, false, "", "/t/a.csv"), false, {}, std::nullopt},
        ChoicesCase{Choices(true, true, "", ""), false, {}, std::nullopt},
        ChoicesCase{Choices(true, true, "", "/t/a.ods"), false, {}, std::nullopt}));

class ExportCommandTest : public testing::ProfileWindow {
 protected:
  FakeExportDialog dialog;
  // Carried from one OnExportCommand call to the next; the second call in the writing test
  // proposes the path chosen in the first.
  std::optional<ExportDialogChoices> last;
};

TEST_F(ExportCommandTest, ChoicesBecomeTheEnginesRequestForTheWorkingFolder) {
  std::string problem;
  const auto choices = ExportChoicesOf(Choices(false, true, "quiz", "/t/a.csv", true), problem);
  ASSERT_TRUE(choices);
  // Set after the choices are made, so the threshold in the request can only have come from the
  // settings.
  settings.FillThreshold = 40;
  const ExportRequest request = ExportRequestOf(*choices, Folders(), settings);
  ASSERT_EQ(request.sources.size(), 1u);
  EXPECT_EQ(request.sources[0].label, "ProcessFinal");
  EXPECT_EQ(request.sources[0].folder, Folders().ProcessFinal);
  // Neither the dialog nor the choices set listUnread, so it stays false here.
  EXPECT_FALSE(request.sources[0].listUnread);
  EXPECT_EQ(request.profilesFolder, Folders().Profiles);
  EXPECT_EQ(request.profile, std::optional<std::string>("quiz"));
  EXPECT_EQ(request.fillThreshold, 40);
  EXPECT_TRUE(request.bubbleRows);
}

TEST_F(ExportCommandTest, WritesTheFileSaysWhereAndProposesTheSameChoicesNextTime) {
  const std::string out = settings.WorkDir + "/answers.csv";
  dialog.answers = {Choices(true, true, "", out)};
  OnExportCommand(Window(), dialog, last);
  ASSERT_EQ(dialog.proposed.size(), 1u);
  // The first proposal, with no earlier choice, is answers.xlsx in the working folder with both
  // folders ticked.
  EXPECT_EQ(dialog.proposed[0].out, settings.WorkDir + "/answers.xlsx");
  EXPECT_TRUE(dialog.proposed[0].processOut && dialog.proposed[0].processFinal);
  // The file is written even though no pages were exported.
  EXPECT_TRUE(std::filesystem::is_regular_file(out));
  EXPECT_EQ(fake.StatusBar1.Panel("Message"), "Exported 0 pages to answers.csv");
  EXPECT_TRUE(fake.MsgBox.asked.empty());
  EXPECT_EQ(dialog.progressEnded, 1);

  // The script is now empty, so this showing is cancelled and only the proposal is checked.
  OnExportCommand(Window(), dialog, last);  // cancelled this time
  ASSERT_EQ(dialog.proposed.size(), 2u);
  EXPECT_EQ(dialog.proposed[1].out, out);
}

TEST_F(ExportCommandTest, AChoiceToCorrectIsSaidAndTheDialogComesBackWithIt) {
  // Neither folder is chosen, so the choices are refused; the following nullopt cancels the dialog
  // when it comes back.
  dialog.answers = {Choices(false, false, "", settings.WorkDir + "/a.csv"), std::nullopt};
  OnExportCommand(Window(), dialog, last);
  ASSERT_EQ(fake.MsgBox.asked.size(), 1u);
  EXPECT_EQ(fake.MsgBox.LastText(), "Choose ProcessOut, ProcessFinal or both.");
  ASSERT_EQ(dialog.proposed.size(), 2u);
  // The dialog comes back proposing the refused choices rather than the defaults.
  EXPECT_FALSE(dialog.proposed[1].processOut);
  EXPECT_FALSE(std::filesystem::exists(settings.WorkDir + "/a.csv"));
}

TEST_F(ExportCommandTest, AnUnwritablePlaceIsAMessageNotACrash) {
  // The parent folder does not exist, so writing must fail.
  const std::string out = settings.WorkDir + "/no such folder/answers.xlsx";
  dialog.answers = {Choices(true, true, "", out)};
  OnExportCommand(Window(), dialog, last);
  ASSERT_EQ(fake.MsgBox.asked.size(), 1u);
  EXPECT_NE(fake.MsgBox.LastText().find("could not be written"), std::string::npos);
  // The message names the full path, while the status bar names only the file.
  EXPECT_NE(fake.MsgBox.LastText().find(out), std::string::npos);
  EXPECT_EQ(fake.StatusBar1.Panel("Message"), "Export failed: answers.xlsx");
}

TEST_F(ExportCommandTest, UnsavedChangesAreOfferedASaveAndKeptOnNo) {
  Window().state.ProfileDirty = true;
  Window().state.ProfileName = "exam";
  // Cancel at the save prompt must stop the command before the dialog opens.
  fake.MsgBox.Answer(PromptAnswer::Cancel);
  OnExportCommand(Window(), dialog, last);
  EXPECT_TRUE(dialog.proposed.empty());
  EXPECT_EQ(
      fake.MsgBox.LastText(),
      "Save changes to Profile \"exam\" before the export? The export reads the saved files.");

  // No skips the save, yet the export still goes ahead; with nothing scripted, the dialog then
  // cancels.
  fake.MsgBox.Answer(PromptAnswer::No);
  OnExportCommand(Window(), dialog, last);  // the dialog is cancelled
  EXPECT_EQ(dialog.proposed.size(), 1u);
  EXPECT_TRUE(Window().state.ProfileDirty);
}

TEST_F(ExportCommandTest, NothingDuringARun) {
  // While a run is going, the command does nothing, not even opening the dialog.
  Window().state.RunGoing = true;
  dialog.answers = {Choices(true, true, "", settings.WorkDir + "/a.csv")};
  OnExportCommand(Window(), dialog, last);
  EXPECT_TRUE(dialog.proposed.empty());
}

}  // namespace
}  // namespace markwise
