#pragma once

#include <optional>
#include <string>

#include "app/export_dialog.h"
#include "engine/pipeline/answer_export_files.h"

namespace markwise {

struct MainWindow;

// The export the dialog's choices ask for, or in `problem` what to correct:
// no folder chosen, no file, or a file that is neither .csv nor .xlsx. An
// empty profile means every profile.
std::optional<ExportChoices> ExportChoicesOf(const ExportDialogChoices& dialog,
                                             std::string& problem);

// "Export…": with unsaved changes of the form or the profile, whether to save
// them first (No exports what is saved and keeps them unsaved); then the
// dialog (asked again after a message while its choices need
// correcting), then the export with its progress. Success shows in the status
// bar ("Exported 120 pages to answers.xlsx") and the process log; a file that
// could not be written is said in a message box. Nothing during a run; the
// export only reads, so it takes no hold of the working folder. The dialog
// proposes `last`, the choices of the export before, and answers go there.
void OnExportCommand(MainWindow& window, ExportDialog& dialog,
                     std::optional<ExportDialogChoices>& last);

}  // namespace markwise
