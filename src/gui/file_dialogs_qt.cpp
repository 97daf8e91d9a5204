/*
 * Runs Qt's own non-native file dialogs and a text prompt for the app, each returning nothing on
 * cancel. The filter string comes as description|patterns pairs. NameFiltersOf turns it into Qt
 * name filters, and DefaultSuffixOf takes the save suffix from its first pattern. Prepare applies
 * only the options that are set.
 */
#include "gui/file_dialogs_qt.h"

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>

#include "gui/qt_text.h"

namespace markwise {
namespace {

// Drops a trailing bracketed part, so "Images (*.png)" becomes "Images" and the rebuilt filter
// does not list its patterns twice.
QString WithoutBracketedPatterns(QString description) {
  description = description.trimmed();
  if (description.endsWith(')')) {
    const qsizetype open = description.lastIndexOf('(');
    if (open >= 0) description = description.left(open).trimmed();
  }
  return description;
}

std::optional<std::string> Run(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  // An accepted dialog with no selection, or an empty one, counts as cancelled.
  if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
  return ToStdString(QDir::toNativeSeparators(chosen.front()));
}

void Prepare(QFileDialog& dialog, const FileDialogOptions& options) {
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  if (!options.initialFolder.empty()) dialog.setDirectory(ToQString(options.initialFolder));
  const QStringList filters = NameFiltersOf(options.filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!options.fileName.empty()) dialog.selectFile(ToQString(options.fileName));
  if (!options.title.empty()) dialog.setWindowTitle(ToQString(options.title));
}

}  // namespace

QStringList NameFiltersOf(std::string_view filter) {
  const QStringList parts = ToQString(filter).split('|');
  QStringList filters;
  // Parts are read in pairs, and a final description without patterns is ignored; "Text
  // (*.txt)|*.txt; *.log" gives "Text (*.txt *.log)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    for (QString& pattern : patterns) pattern = pattern.trimmed();
    filters << WithoutBracketedPatterns(parts[i]) + " (" + patterns.join(' ') + ")";
  }
  return filters;
}

QString DefaultSuffixOf(std::string_view filter) {
  const QStringList parts = ToQString(filter).split('|');
  if (parts.size() < 2) return {};
  const QString first = parts[1].split(';').front().trimmed();
  if (!first.startsWith("*.")) return {};
  const QString suffix = first.mid(2);
  // Only a plain suffix is kept: "*.txt;*.log" gives "txt", while "*.*" or "*.tx?" give none.
  return suffix.contains('*') || suffix.contains('?') ? QString() : suffix;
}

std::optional<std::string> QtFileDialogs::SaveFile(const FileDialogOptions& options) {
  QFileDialog dialog(parent_.data());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // A name typed without a suffix gets the filter's first suffix.
  dialog.setDefaultSuffix(DefaultSuffixOf(options.filter));
  Prepare(dialog, options);
  return Run(dialog);
}

std::optional<std::string> QtFileDialogs::OpenFile(const FileDialogOptions& options) {
  QFileDialog dialog(parent_.data());
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(options.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  Prepare(dialog, options);
  return Run(dialog);
}

std::optional<std::string> QtFileDialogs::AskText(const std::string& title,
                                                  const std::string& label,
                                                  const std::string& proposal) {
  bool accepted = false;
  const QString text = QInputDialog::getText(parent_.data(), ToQString(title), ToQString(label),
                                             QLineEdit::Normal, ToQString(proposal), &accepted);
  if (!accepted) return std::nullopt;
  // Spaces around the entered text are dropped; an accepted empty entry still returns an empty
  // string.
  return ToStdString(text.trimmed());
}

}  // namespace markwise
