/*
 * Runs the export command. It offers to save a dirty form and profile, then asks through the
 * dialog until the choices are valid, then runs the export while the dialog shows progress. Notes
 * and failures go to the process log, the status bar and a message box, and success is reported
 * with its page count. Each dialog answer is stored in the caller's `last`, even one that fails
 * validation, so the next dialog reopens with it.
 */
#include "app/export_command.h"

#include <exception>
#include <functional>
#include <vector>

#include "app/form_save.h"
#include "app/main_window.h"
#include "app/profile_store.h"
#include "engine/storage/folder_listing.h"

namespace markwise {

namespace {

std::vector<std::string> ProfileNames(const MainWindow& window) {
  std::vector<std::string> names;
  for (const Profile& profile : window.profiles.profiles) names.push_back(profile.Name);
  return names;
}

ExportDialogChoices FirstProposal(const MainWindow& window) {
  ExportDialogChoices proposal;
  // With no earlier answer, the proposal is answers.xlsx in the work folder, with both folders
  // ticked by the struct's defaults.
  proposal.out = window.settings.WorkDir + "/answers.xlsx";
  return proposal;
}

ExportOutcome RunExport(MainWindow& window, ExportDialog& dialog, const ExportChoices& choices) {
  try {
    // The callback passes each progress step on to the dialog. A thrown exception becomes an
    // outcome with one failure line naming the file, so the report handles both paths the same
    // way.
    return ExportAnswers(
        choices, window.folders, window.settings,
        [&dialog](std::size_t done, std::size_t total) { dialog.ShowProgress(done, total); });
  } catch (const std::exception& error) {
    // Out of memory on a huge batch, or a library's own failure.
    ExportOutcome failed;
    failed.failures.push_back(choices.out + " not written: " + error.what());
    return failed;
  }
}

void ReportOutcome(MainWindow& window, const ExportChoices& choices, const ExportOutcome& outcome) {
  // Notes are logged whether or not the export succeeded.
  for (const std::string& note : outcome.notes) window.processLog.Write(note, false);
  if (!outcome.Succeeded()) {
    std::string text = "The export could not be written:";
    for (const std::string& failure : outcome.failures) text += "\n" + failure;
    window.screen.StatusBar1.SetPanelText("Message", "Export failed: " + FileNameOf(choices.out));
    window.screen.MsgBox.Ask(text, "Export", PromptButtons::Ok);
    return;
  }
  window.processLog.Write("Exported " + std::to_string(outcome.pages) + " pages to " + choices.out,
                          false);
  window.screen.StatusBar1.SetPanelText("Message", "Exported " + std::to_string(outcome.pages) +
                                                       " pages to " + FileNameOf(choices.out));
}

// The export reads the files: unsaved corrections would be missing from it.
// Yes saves first, No exports what is saved and keeps the changes unsaved;
// false stops (Cancel, or a save that failed).
bool OfferToSave(MainWindow& window, bool dirty, const std::string& what,
                 const std::function<bool()>& save) {
  if (!dirty) return true;
  const PromptAnswer answer = window.screen.MsgBox.Ask(
      "Save changes to " + what + " before the export? The export reads the saved files.", "Export",
      PromptButtons::YesNoCancel);
  if (answer == PromptAnswer::Cancel) return false;
  // No goes on without saving, while Yes goes on only if the save returns true.
  return answer != PromptAnswer::Yes || save();
}

}  // namespace

std::optional<ExportChoices> ExportChoicesOf(const ExportDialogChoices& dialog,
                                             std::string& problem) {
  ExportChoices choices;
  // from is emptied first so that it holds only the ticked folders.
  choices.from.clear();
  if (dialog.processOut) choices.from.push_back(ExportFolder::kProcessOut);
  if (dialog.processFinal) choices.from.push_back(ExportFolder::kProcessFinal);
  if (choices.from.empty()) {
    problem = "Choose ProcessOut, ProcessFinal or both.";
    return std::nullopt;
  }
  if (dialog.out.empty()) {
    problem = "Choose the file to write.";
    return std::nullopt;
  }
  if (!ExportFormatOf(dialog.out)) {
    problem = "The file's name must end in .csv or .xlsx.";
    return std::nullopt;
  }
  // An empty profile leaves choices.profile at its default, which means every profile.
  if (!dialog.profile.empty()) choices.profile = dialog.profile;
  choices.out = dialog.out;
  choices.longTable = dialog.oneRowPerBubble;
  return choices;
}

void OnExportCommand(MainWindow& window, ExportDialog& dialog,
                     std::optional<ExportDialogChoices>& last) {
  if (window.state.RunGoing) return;
  // The form is offered first. Because || stops at the first true operand, a Cancel or failed save
  // there ends the command before the profile is asked about.
  if (!OfferToSave(window, window.state.FormDirty, "Form \"" + window.state.ReviewFileName + "\"",
                   [&window] { return SaveReviewedForm(window); }) ||
      !OfferToSave(window, window.state.ProfileDirty,
                   "Profile \"" + window.state.ProfileName + "\"",
                   [&window] { return SaveProfile(window); })) {
    return;
  }
  ExportDialogChoices proposal = last.value_or(FirstProposal(window));
  const std::vector<std::string> profiles = ProfileNames(window);
  std::optional<ExportChoices> choices;
  // The loop ends only with valid choices or a cancelled dialog. After the problem message, an
  // invalid answer comes back as the next proposal for correcting.
  while (!choices) {
    const std::optional<ExportDialogChoices> asked = dialog.Ask(proposal, profiles);
    if (!asked) return;
    proposal = *asked;
    last = *asked;
    std::string problem;
    choices = ExportChoicesOf(*asked, problem);
    if (!choices) window.screen.MsgBox.Ask(problem, "Export", PromptButtons::Ok);
  }
  window.screen.StatusBar1.SetPanelText("Message", "Exporting to " + FileNameOf(choices->out));
  const ExportOutcome outcome = RunExport(window, dialog, *choices);
  // Progress ends before the report, so the modal progress no longer holds the window when the
  // message box appears.
  dialog.EndProgress();
  ReportOutcome(window, *choices, outcome);
}

}  // namespace markwise
