#pragma once

#include <optional>
#include <string>

namespace markwise {

// What a file dialog opens with. The filter pairs a description with patterns:
// "Markwise Profiles (*.Bsp)|*.Bsp"; several pairs follow each other, all joined by "|".
struct FileDialogOptions {
  std::string initialFolder;
  std::string fileName;
  std::string filter;
  bool mustExist = false;  // only an existing file can be chosen
  std::string title;       // what the choice is for; the dialog's own caption when empty
};

// The save and open dialogs (CommonDialog1). Both give the chosen full path, or
// nothing when the operator cancelled; a dialog that fails counts as cancelled.
struct FileDialogs {
  virtual std::optional<std::string> SaveFile(const FileDialogOptions& options) = 0;
  virtual std::optional<std::string> OpenFile(const FileDialogOptions& options) = 0;
  // A one-line text, such as a name, proposing `proposal`; nothing when cancelled.
  virtual std::optional<std::string> AskText(const std::string& title, const std::string& label,
                                             const std::string& proposal) = 0;
  virtual ~FileDialogs() = default;
};

}  // namespace markwise
