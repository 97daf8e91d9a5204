#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>

#include "app/export_dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressDialog;

namespace markwise {

// The "Export…" dialog: the folders to read, the profile (all or one), the
// file to write (a path field with a Save dialog behind "Browse…") and
// whether CSV gets the long table too. It only gathers choices; the app
// checks them.
class ExportDialogWidget final : public QDialog {
 public:
  ExportDialogWidget(const ExportDialogChoices& proposal, const std::vector<std::string>& profiles,
                     QWidget* parent = nullptr);

  ExportDialogChoices Choices() const;

  QCheckBox& ProcessOutBox() { return *processOut_; }
  QCheckBox& ProcessFinalBox() { return *processFinal_; }
  QComboBox& ProfileBox() { return *profile_; }
  QLineEdit& OutField() { return *out_; }
  QCheckBox& LongBox() { return *long_; }

 private:
  void Browse();

  QCheckBox* processOut_ = nullptr;
  QCheckBox* processFinal_ = nullptr;
  QComboBox* profile_ = nullptr;
  QLineEdit* out_ = nullptr;
  QCheckBox* long_ = nullptr;
};

// The app's ExportDialog with the widget above and a modal progress dialog.
class QtExportDialog final : public ExportDialog {
 public:
  explicit QtExportDialog(QWidget* parent);
  ~QtExportDialog() override;

  std::optional<ExportDialogChoices> Ask(const ExportDialogChoices& proposal,
                                         const std::vector<std::string>& profiles) override;
  void ShowProgress(std::size_t done, std::size_t total) override;
  void EndProgress() override;

 private:
  QPointer<QWidget> parent_;
  std::unique_ptr<QProgressDialog> progress_;
};

}  // namespace markwise
