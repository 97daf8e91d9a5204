/*
 * Builds the Configuration Settings window and serves it to the app's SettingsDialog logic through
 * the SettingsDialogControls getters and setters. The constructor lays out three group boxes,
 * wires the buttons and spin boxes to logic_ handlers, sets the tab order and only then calls
 * logic_.Load(). The spin box setters block signals, so a value set by the logic does not come
 * back to it as a change. OK, Cancel, Escape and the close box do not close the window themselves:
 * they set or clear saved_ and hand over to logic_, and CloseDialog ends the dialog as Accepted or
 * Rejected from saved_.
 */
#include "gui/settings_dialog_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "gui/circle_preview.h"
#include "gui/escape_key.h"
#include "gui/qt_text.h"
#include "gui/twips.h"

namespace markwise {
namespace {

// Makes a spin box with an object name, its range and a unit suffix such as " px" shown after the
// number.
QSpinBox* Spinner(const QString& name, int minimum, int maximum, const QString& unit,
                  QWidget* parent) {
  auto* spinner = new QSpinBox(parent);
  spinner->setObjectName(name);
  spinner->setRange(minimum, maximum);
  spinner->setSuffix(unit);
  return spinner;
}

// Plain text format keeps text from the app from being read as rich text; wrapping is off unless
// asked for.
QLabel* Label(const QString& name, QWidget* parent, bool wrap = false) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wrap);
  return label;
}

// The nearest folder that exists, going up from `folder`: where Browse opens.
QString ExistingFolder(QString folder) {
  // Example: for "/data/scans/new" where only "/data/scans" exists, the cleaned path is no folder,
  // its parent is, and "/data/scans" is returned. An empty path stays empty.
  folder = QDir::cleanPath(folder);
  while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
    const QString parent = QFileInfo(folder).path();
    // When going up no longer changes the path there is nothing left to try, and the empty result
    // makes Browse fall back to the home folder.
    if (parent == folder) return {};
    folder = parent;
  }
  return folder;
}

}  // namespace

SettingsDialogWidget::SettingsDialogWidget(AppSettings& settings, SettingsStore& store,
                                           QWidget* parent, FolderTaking taking)
    : QDialog(parent), logic_(*this, settings, store, prompt_, taking) {
  setObjectName("frmSettings");
  setWindowTitle("Configuration Settings");
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(BuildWorkingPath());
  layout->addWidget(BuildBubbleSize());
  layout->addWidget(BuildProcessing());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  cmdOK_ = buttons->button(QDialogButtonBox::Ok);
  cmdOK_->setObjectName("cmdOK");
  // As the default button, Enter in the dialog clicks OK.
  cmdOK_->setDefault(true);
  cmdCancel_ = buttons->button(QDialogButtonBox::Cancel);
  cmdCancel_->setObjectName("cmdCancel");
  layout->addWidget(buttons);
  setMinimumWidth(PixelsFromTwips(7965));

  // OK is wired to clicked, not to the button box's accepted signal, so it never closes the dialog
  // by itself: saved_ is set first, then the logic's OnSave runs, and the window stays open until
  // CloseDialog is reached.
  connect(cmdOK_, &QPushButton::clicked, this, [this] {
    saved_ = true;
    logic_.OnSave();
  });
  connect(cmdCancel_, &QPushButton::clicked, this, [this] { reject(); });
  // These connections need the Build steps above to have made the controls.
  connect(cmdBrowse_, &QPushButton::clicked, this, &SettingsDialogWidget::Browse);
  connect(cmdReset_, &QPushButton::clicked, this, [this] { logic_.OnResetSize(); });
  connect(hScroll1_, &QSpinBox::valueChanged, this, [this] { logic_.OnBubbleSizeChanged(); });
  connect(hScroll3_, &QSpinBox::valueChanged, this, [this] { logic_.OnThresholdChanged(); });
  // Escape goes to the overridden reject, the same path as Cancel.
  new EscapeKey(*this, [this] { reject(); });
  SetTabOrder();
  // Load runs last, once every control and connection exists.
  logic_.Load();
}

SettingsDialogWidget::~SettingsDialogWidget() = default;

QGroupBox* SettingsDialogWidget::BuildWorkingPath() {
  auto* frame = new QGroupBox("Working Folder", this);
  frame->setObjectName("fraAdmin");
  txtWorkDir_ = new QLineEdit(frame);
  txtWorkDir_->setObjectName("txtWorkDir");
  txtWorkDir_->setMinimumWidth(PixelsFromTwips(4500));
  cmdBrowse_ = new QPushButton("&Browse…", frame);
  cmdBrowse_->setObjectName("cmdBrowse");
  lblDirInfo_ = Label("lblDirInfo", frame, true);
  lblDirInfo_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* path = new QHBoxLayout();
  path->addWidget(txtWorkDir_, 1);
  path->addWidget(cmdBrowse_);
  auto* layout = new QVBoxLayout(frame);
  layout->addLayout(path);
  layout->addWidget(lblDirInfo_);
  return frame;
}

// Qt's folder chooser, which can also make a new folder.
void SettingsDialogWidget::Browse() {
  // Browse opens at the nearest existing folder of the typed path, or at the home folder when none
  // is found.
  QString start = ExistingFolder(txtWorkDir_->text());
  if (start.isEmpty()) start = QDir::homePath();
  const QString chosen = QFileDialog::getExistingDirectory(
      this, "Choose the working folder", start,
      QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  // An empty result means the chooser was cancelled and the typed path is kept; a chosen folder is
  // shown with the platform's separators.
  if (!chosen.isEmpty()) txtWorkDir_->setText(QDir::toNativeSeparators(chosen));
}

QGroupBox* SettingsDialogWidget::BuildBubbleSize() {
  auto* frame = new QGroupBox("Bubble Size", this);
  frame->setObjectName("Frame1");
  picture1_ = new CirclePreview(frame);
  lblSize_ = Label("lblSize", frame);
  hScroll1_ = Spinner("HScroll1", kBubbleSizeMin, kBubbleSizeMax, " px", frame);
  // This starting value is set before the valueChanged connection exists, so it reaches no
  // handler.
  hScroll1_->setValue(kDefaultVerariZize);
  cmdReset_ = new QPushButton("Reset to Default (14)", frame);
  cmdReset_->setObjectName("cmdReset");
  lblCircleInfo_ = Label("lblCircleInfo", frame, true);
  lblCircleInfo_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* size = new QHBoxLayout();
  size->addWidget(new QLabel("Radius:", frame));
  size->addWidget(hScroll1_);
  size->addWidget(cmdReset_);
  size->addStretch(1);
  auto* preview = new QVBoxLayout();
  preview->addWidget(picture1_);
  preview->addWidget(lblSize_);
  preview->addStretch(1);
  auto* text = new QVBoxLayout();
  text->addLayout(size);
  text->addWidget(lblCircleInfo_, 1);
  auto* layout = new QHBoxLayout(frame);
  layout->addLayout(preview);
  layout->addLayout(text, 1);
  return frame;
}

QGroupBox* SettingsDialogWidget::BuildProcessing() {
  auto* frame = new QGroupBox("Processing", this);
  frame->setObjectName("fraProcess");
  // The spin box shows the value itself; the label stays for the dialog's logic.
  lblThreshold_ = Label("lblThreshold", frame);
  lblThreshold_->setVisible(false);
  hScroll3_ = Spinner("HScroll3", kThresholdMin, kThresholdMax, " %", frame);
  label3_ = Label("Label3", frame, true);
  label3_->setText(
      "Fill Threshold - The share of a bubble that must be dark for it to count as filled. "
      "Default = 50 %.");
  chkProcessSingle_ =
      new QCheckBox("Process single image at a time when PROCESS button is pressed", frame);
  chkProcessSingle_->setObjectName("chkProcessSingle");
  chkDisplayDuringProcess_ =
      new QCheckBox("Display Image/Results during extraction process", frame);
  chkDisplayDuringProcess_->setObjectName("chkDisplayDuringProcess");

  auto* threshold = new QHBoxLayout();
  threshold->addWidget(hScroll3_);
  threshold->addSpacing(8);
  threshold->addWidget(label3_, 1);
  auto* layout = new QVBoxLayout(frame);
  layout->addLayout(threshold);
  layout->addLayout(BuildInkThreshold(frame));
  layout->addWidget(chkProcessSingle_);
  layout->addWidget(chkDisplayDuringProcess_);
  return frame;
}

// How grey and colour scans become ink: automatic, or a level the operator
// sets, which only a fixed choice opens.
QLayout* SettingsDialogWidget::BuildInkThreshold(QWidget* frame) {
  cboThreshold_ = new QComboBox(frame);
  cboThreshold_->setObjectName("cboThreshold");
  cboThreshold_->addItems({"Automatic", "Fixed level"});
  spnThresholdLevel_ = new QSpinBox(frame);
  spnThresholdLevel_->setObjectName("spnThresholdLevel");
  spnThresholdLevel_->setRange(kMinInkLevel, kMaxInkLevel);
  spnThresholdLevel_->setValue(kClassicInkLevel);
  lblInkInfo_ = Label("lblInkInfo", frame, true);
  lblInkInfo_->setText(
      "Ink Threshold - How grey and colour scans are read: each mark against the paper "
      "around it, or darker than a fixed grey level from 1 to 254 (128 reads as before). "
      "Default = Automatic.");
  // The level box is open only for "Fixed level", index 1. The items were added before this
  // connection, so the first, automatic choice ran no lambda and the box is disabled by hand
  // below.
  connect(cboThreshold_, &QComboBox::currentIndexChanged, this,
          [this](int index) { spnThresholdLevel_->setEnabled(index == 1); });
  spnThresholdLevel_->setEnabled(false);
  auto* row = new QHBoxLayout();
  row->addWidget(cboThreshold_);
  row->addWidget(spnThresholdLevel_);
  row->addSpacing(8);
  row->addWidget(lblInkInfo_, 1);
  return row;
}

// Labels, frames and the picture take no focus; the rest goes top to bottom.
void SettingsDialogWidget::SetTabOrder() {
  // Each call puts the second widget right after the first, giving one chain from the path box to
  // Cancel.
  QWidget::setTabOrder(txtWorkDir_, cmdBrowse_);
  QWidget::setTabOrder(cmdBrowse_, hScroll1_);
  QWidget::setTabOrder(hScroll1_, cmdReset_);
  QWidget::setTabOrder(cmdReset_, hScroll3_);
  QWidget::setTabOrder(hScroll3_, cboThreshold_);
  QWidget::setTabOrder(cboThreshold_, spnThresholdLevel_);
  QWidget::setTabOrder(spnThresholdLevel_, chkProcessSingle_);
  QWidget::setTabOrder(chkProcessSingle_, chkDisplayDuringProcess_);
  QWidget::setTabOrder(chkDisplayDuringProcess_, cmdOK_);
  QWidget::setTabOrder(cmdOK_, cmdCancel_);
}

void SettingsDialogWidget::SetDirInfo(std::string_view text) {
  lblDirInfo_->setText(ToQString(text));
}

void SettingsDialogWidget::SetCircleInfo(std::string_view text) {
  lblCircleInfo_->setText(ToQString(text));
}

// "~" at the start of a typed path is the home folder, as in a shell.
std::string SettingsDialogWidget::ShownFolder() const {
  QString path = txtWorkDir_->text().trimmed();
  // Only a leading "~" alone or "~/" is expanded: "~/scans" becomes the home folder followed by
  // "/scans", while "~other" is left as typed.
  if (path == "~" || path.startsWith("~/")) path = QDir::homePath() + path.mid(1);
  // A box holding only spaces gives an empty folder rather than a cleaned path.
  if (path.isEmpty()) return {};
  // cleanPath drops doubled slashes and "..", so "/a//b/../c/" becomes "/a/c" before the
  // separators are made native.
  return ToStdString(QDir::toNativeSeparators(QDir::cleanPath(path)));
}

void SettingsDialogWidget::ShowFolder(std::string_view folder) {
  txtWorkDir_->setText(ToQString(folder));
}

int SettingsDialogWidget::BubbleSize() const {
  return hScroll1_->value();
}

void SettingsDialogWidget::SetBubbleSize(int size) {
  // The blocker keeps valueChanged from reaching OnBubbleSizeChanged while the logic sets the
  // value, and lifts when it goes out of scope.
  const QSignalBlocker quiet(hScroll1_);
  hScroll1_->setValue(size);
}

void SettingsDialogWidget::SetSizeLabel(std::string_view text) {
  // The given text sits between "Radii" and "px": "14" shows as "Radii 14 px".
  lblSize_->setText("Radii " + ToQString(text) + " px");
}

// The preview's integer widget size, widened to double for the logic.
double SettingsDialogWidget::PictureWidth() const {
  return picture1_->width();
}
double SettingsDialogWidget::PictureHeight() const {
  return picture1_->height();
}

void SettingsDialogWidget::DrawPreview(const std::array<PreviewCircle, 3>& circles) {
  picture1_->Draw(circles);
}

int SettingsDialogWidget::Threshold() const {
  return hScroll3_->value();
}

void SettingsDialogWidget::SetThreshold(int percent) {
  // As with the bubble size, the blocker keeps OnThresholdChanged from firing for a value the
  // logic sets.
  const QSignalBlocker quiet(hScroll3_);
  hScroll3_->setValue(percent);
}

void SettingsDialogWidget::SetThresholdLabel(std::string_view text) {
  lblThreshold_->setText(ToQString(text));
}

InkThreshold SettingsDialogWidget::InkThresholdChoice() const {
  // Only index 1, "Fixed level", gives a fixed level; "Automatic" and no selection (-1) both give
  // automatic. The spin box value is stored as a byte.
  if (cboThreshold_->currentIndex() != 1) return InkThreshold::Auto();
  return InkThreshold::Fixed(static_cast<std::uint8_t>(spnThresholdLevel_->value()));
}

// The level box keeps 128 while the choice is automatic, as a starting point.
void SettingsDialogWidget::ShowInkThreshold(InkThreshold threshold) {
  // Setting the index is not blocked, so the connected lambda also opens or closes the level box
  // to match.
  cboThreshold_->setCurrentIndex(threshold.Automatic() ? 0 : 1);
  spnThresholdLevel_->setValue(threshold.Automatic() ? kClassicInkLevel : threshold.level);
}

bool SettingsDialogWidget::ProcessSingleTicked() const {
  return chkProcessSingle_->isChecked();
}

void SettingsDialogWidget::SetProcessSingleTicked(bool ticked) {
  chkProcessSingle_->setChecked(ticked);
}

bool SettingsDialogWidget::DisplayDuringProcessTicked() const {
  return chkDisplayDuringProcess_->isChecked();
}

void SettingsDialogWidget::SetDisplayDuringProcessTicked(bool ticked) {
  chkDisplayDuringProcess_->setChecked(ticked);
}

void SettingsDialogWidget::CloseDialog() {
  // saved_ picks the result: OK sets it, reject clears it.
  done(saved_ ? Accepted : Rejected);
}

void SettingsDialogWidget::reject() {
  // Unlike QDialog::reject this does not close the window: it clears saved_ and hands the cancel
  // to the logic, and the window closes only when CloseDialog is reached.
  saved_ = false;
  logic_.OnCancel();
}

}  // namespace markwise
