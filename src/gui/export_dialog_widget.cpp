/*
 * Shows the export choices in a form seeded from a proposal and reads them back with Choices().
 * QtExportDialog builds that dialog anew for each Ask and owns a progress dialog from the first
 * ShowProgress until EndProgress. Paths are shown with native separators and returned with forward
 * slashes. The profile travels as item data, so the first entry stands for all profiles.
 */
#include "gui/export_dialog_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>

#include "gui/qt_text.h"

namespace markwise {

namespace {

constexpr int kFieldWidth = 360;  // pixels: room for a usual path

}  // namespace

ExportDialogWidget::ExportDialogWidget(const ExportDialogChoices& proposal,
                                       const std::vector<std::string>& profiles, QWidget* parent)
    : QDialog(parent) {
  setObjectName("dlgExport");
  setWindowTitle("Export answers");

  processOut_ = new QCheckBox("ProcessOut (not yet accepted)", this);
  processOut_->setChecked(proposal.processOut);
  processFinal_ = new QCheckBox("ProcessFinal (accepted)", this);
  processFinal_->setChecked(proposal.processFinal);
  auto* folders = new QWidget(this);
  auto* folderLayout = new QHBoxLayout(folders);
  folderLayout->setContentsMargins(0, 0, 0, 0);
  folderLayout->addWidget(processOut_);
  folderLayout->addWidget(processFinal_);

  profile_ = new QComboBox(this);
  // The first entry's data is an empty string, which Choices returns as the profile.
  profile_->addItem("All profiles", QString());
  for (const std::string& name : profiles) profile_->addItem(ToQString(name), ToQString(name));
  const int chosen = profile_->findData(ToQString(proposal.profile));
  // A proposed profile that is not in the list falls back to the first entry.
  profile_->setCurrentIndex(chosen < 0 ? 0 : chosen);

  out_ = new QLineEdit(QDir::toNativeSeparators(ToQString(proposal.out)), this);
  out_->setMinimumWidth(kFieldWidth);
  auto* browse = new QPushButton("Browse…", this);
  connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
  auto* file = new QWidget(this);
  auto* fileLayout = new QHBoxLayout(file);
  fileLayout->setContentsMargins(0, 0, 0, 0);
  fileLayout->addWidget(out_, 1);
  fileLayout->addWidget(browse);

  long_ = new QCheckBox("One row per bubble (XLSX always has this sheet)", this);
  long_->setChecked(proposal.oneRowPerBubble);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText("Export");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* form = new QFormLayout(this);
  form->addRow("Read from:", folders);
  form->addRow("Profile:", profile_);
  form->addRow("Write to:", file);
  form->addRow("", long_);
  form->addRow(buttons);
}

ExportDialogChoices ExportDialogWidget::Choices() const {
  ExportDialogChoices choices;
  choices.processOut = processOut_->isChecked();
  choices.processFinal = processFinal_->isChecked();
  choices.profile = ToStdString(profile_->currentData().toString());
  // Surrounding spaces are dropped before the path is handed back.
  choices.out = ToStdString(QDir::fromNativeSeparators(out_->text().trimmed()));
  choices.oneRowPerBubble = long_->isChecked();
  return choices;
}

void ExportDialogWidget::Browse() {
  QFileDialog dialog(this, "Export answers to");
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({"Excel workbook (*.xlsx)", "CSV table (*.csv)"});
  const QFileInfo present(out_->text().trimmed());
  // A .csv suffix in either case picks the CSV filter; anything else keeps the first, XLSX.
  if (present.suffix().compare("csv", Qt::CaseInsensitive) == 0) {
    dialog.selectNameFilter("CSV table (*.csv)");
  }
  // The dialog adds the present suffix, or xlsx when the field has none, to a name typed without
  // one.
  dialog.setDefaultSuffix(present.suffix().isEmpty() ? "xlsx" : present.suffix());
  // The dialog opens on the folder and name already in the field; a relative entry resolves
  // against the current directory.
  dialog.setDirectory(present.absolutePath());
  dialog.selectFile(present.fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  out_->setText(QDir::toNativeSeparators(dialog.selectedFiles().front()));
}

QtExportDialog::QtExportDialog(QWidget* parent) : parent_(parent) {}

QtExportDialog::~QtExportDialog() = default;

std::optional<ExportDialogChoices> QtExportDialog::Ask(const ExportDialogChoices& proposal,
                                                       const std::vector<std::string>& profiles) {
  ExportDialogWidget dialog(proposal, profiles, parent_.data());
  // A cancelled dialog gives no choices; either way the dialog is destroyed when Ask returns.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Choices();
}

void QtExportDialog::ShowProgress(std::size_t done, std::size_t total) {
  if (!progress_) {
    // The range 0 to 0 shows a busy bar until the first update sets the maximum. parent_ is null
    // if the window is gone, and the dialog then has no parent.
    progress_ =
        std::make_unique<QProgressDialog>("Exporting answers…", QString(), 0, 0, parent_.data());
    progress_->setWindowTitle("Export");
    progress_->setWindowModality(Qt::WindowModal);
    progress_->setCancelButton(nullptr);  // the tables are built to the end or not at all
    // It appears only once the export seems to take more than 300 ms.
    progress_->setMinimumDuration(300);
  }
  // A step of about half a per cent: ten thousand repaints would cost more
  // than the export.
  const std::size_t step = total / 200 + 1;
  // For total 1000 the step is 6, so updates come at 0, 6, 12 … and at 1000 itself. The added 1
  // keeps the step at least 1 when total is below 200.
  if (done % step != 0 && done != total) return;
  progress_->setMaximum(static_cast<int>(total));
  progress_->setValue(static_cast<int>(done));
  progress_->setLabelText(QString("Exporting answers… %1 / %2").arg(done).arg(total));
  // Modal, so the window repaints but takes no clicks meanwhile.
  QCoreApplication::processEvents();
}

void QtExportDialog::EndProgress() {
  // Destroying the dialog closes it; a later ShowProgress builds a fresh one.
  progress_.reset();
}

}  // namespace markwise
