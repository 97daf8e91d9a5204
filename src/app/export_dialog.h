#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace markwise {

// What the export dialog shows and gives back: the same choices as the
// command line's export.
struct ExportDialogChoices {
  bool processOut = true;
  bool processFinal = true;
  std::string profile;           // empty: every profile
  std::string out;               // the file to write, .csv or .xlsx
  bool oneRowPerBubble = false;  // with CSV, also the long table
};

// The "Export…" dialog and the progress shown while the export works. The
// progress is modal: the window takes no clicks until it ends.
struct ExportDialog {
  // Shows `proposal` with the profiles to choose from; none when cancelled.
  virtual std::optional<ExportDialogChoices> Ask(const ExportDialogChoices& proposal,
                                                 const std::vector<std::string>& profiles) = 0;
  virtual void ShowProgress(std::size_t done, std::size_t total) = 0;
  virtual void EndProgress() = 0;
  virtual ~ExportDialog() = default;
};

}  // namespace markwise
