#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "app/file_dialogs.h"

namespace markwise {

// "Markwise Profiles (*.Bsp)|*.Bsp" as Qt's name filters:
// "Markwise Profiles (*.Bsp)". Each description is followed by its patterns
// separated by blanks, as Qt reads them; a pattern list the description
// carries in brackets is replaced by the given one.
QStringList NameFiltersOf(std::string_view filter);

// The suffix of the first filter's first pattern ("Bsp" for "*.Bsp"), added to
// a saved file name typed without one; empty when it has none.
QString DefaultSuffixOf(std::string_view filter);

// CommonDialog1: Qt's own save and open dialogs (its file matching ignores
// case, so "*.Bsp" finds exam.bsp too).
class QtFileDialogs final : public FileDialogs {
 public:
  explicit QtFileDialogs(QWidget* parent = nullptr) : parent_(parent) {}

  std::optional<std::string> SaveFile(const FileDialogOptions& options) override;
  std::optional<std::string> OpenFile(const FileDialogOptions& options) override;
  std::optional<std::string> AskText(const std::string& title, const std::string& label,
                                     const std::string& proposal) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace markwise
