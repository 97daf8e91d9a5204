#include "gui/settings_dialog_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

#include "gui/circle_preview.h"
#include "gui/escape_key.h"
#include "gui/qt_text.h"
#include "gui/twips.h"

namespace markwise {
namespace {

// A narrow horizontal scroll bar that shows only its two arrows: each click,
// and each page step, moves the value by one.
QScrollBar* Spinner(const QString& name, int minimum, int maximum, QWidget* parent) {
  auto* spinner = new QScrollBar(Qt::Horizontal, parent);
  spinner->setObjectName(name);
  spinner->setRange(minimum, maximum);
  spinner->setSingleStep(1);
  spinner->setPageStep(1);
  spinner->setFixedSize(PixelsFromTwips(465), PixelsFromTwips(315));
  return spinner;
}

QLabel* Label(const QString& name, QWidget* parent, bool wrap = false) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wrap);
  return label;
}

// The nearest folder that exists, going up from `folder`.
QString ExistingFolder(QString folder) {
  folder = QDir::cleanPath(folder);
  while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
    const QString parent = QFileInfo(folder).path();
    if (parent == folder) return {};
    folder = parent;
  }
  return folder;
}

}  // namespace

SettingsDialogWidget::SettingsDialogWidget(AppSettings& settings, SettingsStore& store,
                                           QWidget* parent)
    : QDialog(parent), logic_(*this, settings, store, prompt_) {
  setObjectName("frmSettings");
  setWindowTitle("Configuration Settings");
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(BuildWorkingPath());
  layout->addWidget(BuildBubbleSize());
  layout->addWidget(BuildProcessing());
  cmdOK_ = new QPushButton("&Save", this);
  cmdOK_->setObjectName("cmdOK");
  cmdOK_->setDefault(true);
  cmdCancel_ = new QPushButton("&Cancel", this);
  cmdCancel_->setObjectName("cmdCancel");
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(3);
  buttons->addWidget(cmdOK_);
  buttons->addStretch(2);
  buttons->addWidget(cmdCancel_);
  layout->addLayout(buttons);
  setMinimumWidth(PixelsFromTwips(7965));

  connect(cmdOK_, &QPushButton::clicked, this, [this] {
    saved_ = true;
    logic_.OnSave();
  });
  connect(cmdCancel_, &QPushButton::clicked, this, [this] { reject(); });
  connect(cmdReset_, &QPushButton::clicked, this, [this] { logic_.OnResetSize(); });
  connect(hScroll1_, &QScrollBar::valueChanged, this, [this] { logic_.OnBubbleSizeChanged(); });
  connect(hScroll3_, &QScrollBar::valueChanged, this, [this] { logic_.OnThresholdChanged(); });
  connect(drive1_, &QComboBox::activated, this, &SettingsDialogWidget::DriveChosen);
  new EscapeKey(*this, [this] { reject(); });
  SetTabOrder();

  shownFolder_ = QDir::currentPath();
  ShowFolderInTree(shownFolder_);
  logic_.Load();
}

SettingsDialogWidget::~SettingsDialogWidget() = default;

QGroupBox* SettingsDialogWidget::BuildWorkingPath() {
  auto* frame = new QGroupBox("Working Path", this);
  frame->setObjectName("fraAdmin");
  drive1_ = new QComboBox(frame);
  drive1_->setObjectName("Drive1");
  FillDrives();
  folders_ = new QFileSystemModel(this);
  folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  dir1_ = new QTreeView(frame);
  dir1_->setObjectName("Dir1");
  dir1_->setModel(folders_);
  for (int column = 1; column < folders_->columnCount(); ++column) dir1_->hideColumn(column);
  dir1_->setHeaderHidden(true);
  dir1_->setMinimumHeight(PixelsFromTwips(1290));
  // The model lists folders in the background, which moves the shown folder
  // down as folders above it arrive; it is brought back into view until the
  // operator takes over the tree.
  connect(folders_, &QFileSystemModel::directoryLoaded, this, [this] {
    if (keepFolderInView_) {
      dir1_->scrollTo(dir1_->currentIndex(), QAbstractItemView::PositionAtCenter);
    }
  });
  connect(dir1_->verticalScrollBar(), &QScrollBar::actionTriggered, this,
          [this] { keepFolderInView_ = false; });
  dir1_->viewport()->installEventFilter(this);
  lblDirInfo_ = Label("lblDirInfo", frame, true);
  lblDirInfo_->setFixedWidth(PixelsFromTwips(3090));
  lblDirInfo_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* choosers = new QVBoxLayout();
  choosers->addWidget(drive1_);
  choosers->addWidget(dir1_, 1);
  auto* layout = new QHBoxLayout(frame);
  layout->addLayout(choosers, 1);
  layout->addWidget(lblDirInfo_);
  return frame;
}

QGroupBox* SettingsDialogWidget::BuildBubbleSize() {
  auto* frame = new QGroupBox("Bubble Size", this);
  frame->setObjectName("Frame1");
  picture1_ = new CirclePreview(frame);
  lblSize_ = Label("lblSize", frame);
  hScroll1_ = Spinner("HScroll1", kBubbleSizeMin, kBubbleSizeMax, frame);
  hScroll1_->setValue(kDefaultVerariZize);
  cmdReset_ = new QPushButton("Reset to Default (14)", frame);
  cmdReset_->setObjectName("cmdReset");
  lblCircleInfo_ = Label("lblCircleInfo", frame, true);
  lblCircleInfo_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* size = new QHBoxLayout();
  size->addStretch(1);
  size->addWidget(lblSize_);
  size->addSpacing(12);
  size->addWidget(hScroll1_);
  size->addStretch(1);
  auto* reset = new QHBoxLayout();
  reset->addStretch(1);
  reset->addWidget(cmdReset_);
  reset->addStretch(1);
  auto* preview = new QVBoxLayout();
  preview->addWidget(picture1_);
  preview->addLayout(size);
  preview->addLayout(reset);
  preview->addStretch(1);
  auto* layout = new QHBoxLayout(frame);
  layout->addLayout(preview);
  layout->addWidget(lblCircleInfo_, 1);
  return frame;
}

QGroupBox* SettingsDialogWidget::BuildProcessing() {
  auto* frame = new QGroupBox("Processing", this);
  frame->setObjectName("fraProcess");
  lblThreshold_ = Label("lblThreshold", frame);
  lblThreshold_->setMinimumWidth(fontMetrics().horizontalAdvance("100") + 4);
  lblThreshold_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  hScroll3_ = Spinner("HScroll3", kThresholdMin, kThresholdMax, frame);
  label3_ = Label("Label3", frame, true);
  label3_->setText(
      "Fill Threshold Percentage - The level at which a bubble is considered filled. "
      "Default = 50.");
  chkProcessSingle_ =
      new QCheckBox("Process single image at a time when PROCESS button is pressed", frame);
  chkProcessSingle_->setObjectName("chkProcessSingle");
  chkDisplayDuringProcess_ =
      new QCheckBox("Display Image/Results during extraction process", frame);
  chkDisplayDuringProcess_->setObjectName("chkDisplayDuringProcess");

  auto* threshold = new QHBoxLayout();
  threshold->addWidget(lblThreshold_);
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
      "around it, or darker than a fixed grey level (128 reads as before). "
      "Default = Automatic.");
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

// Labels, frames and the picture take no focus; the rest follows the frames.
void SettingsDialogWidget::SetTabOrder() {
  QWidget::setTabOrder(cmdOK_, cmdCancel_);
  QWidget::setTabOrder(cmdCancel_, dir1_);
  QWidget::setTabOrder(dir1_, drive1_);
  QWidget::setTabOrder(drive1_, cmdReset_);
  QWidget::setTabOrder(cmdReset_, hScroll1_);
  QWidget::setTabOrder(hScroll1_, chkDisplayDuringProcess_);
  QWidget::setTabOrder(chkDisplayDuringProcess_, chkProcessSingle_);
  QWidget::setTabOrder(chkProcessSingle_, hScroll3_);
  QWidget::setTabOrder(hScroll3_, cboThreshold_);
  QWidget::setTabOrder(cboThreshold_, spnThresholdLevel_);
}

// The machine's mounted volumes stand for its drives.
void SettingsDialogWidget::FillDrives() {
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    const QString root = volume.rootPath();
    if (!QFileInfo(root).isDir() || drive1_->findData(root) >= 0) continue;
    const QString name = volume.displayName();
    drive1_->addItem(name.isEmpty() || name == root ? root : root + "  [" + name + "]", root);
  }
  drive1_->model()->sort(0);
}

void SettingsDialogWidget::SelectDrive(const QString& root) {
  int index = drive1_->findData(root);
  if (index < 0) {
    drive1_->addItem(root, root);
    index = drive1_->count() - 1;
  }
  drive1_->setCurrentIndex(index);
}

// A drive that is not ready is reported and the folder stays where it was.
void SettingsDialogWidget::DriveChosen(int index) {
  const QString root = drive1_->itemData(index).toString();
  const QStorageInfo volume(root);
  if (!volume.isValid() || !volume.isReady()) {
    prompt_.Ask("The drive <" + ToStdString(root) + "> is not ready.", "", PromptButtons::Ok);
    SelectDrive(QStorageInfo(ShownFolder().c_str()).rootPath());
    return;
  }
  const QString current = QDir::currentPath();
  ShowFolderInTree(QStorageInfo(current).rootPath() == root ? current : root);
}

void SettingsDialogWidget::ShowFolderInTree(const QString& folder) {
  QString path = ExistingFolder(folder);
  if (path.isEmpty()) path = QDir::currentPath();
  QString root = QStorageInfo(path).rootPath();
  if (root.isEmpty()) root = QDir::rootPath();
  SelectDrive(root);
  folders_->setRootPath(root);
  dir1_->setRootIndex(folders_->index(root));
  const QModelIndex index = folders_->index(path);
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) dir1_->expand(up);
  dir1_->setCurrentIndex(index);
  dir1_->scrollTo(index, QAbstractItemView::PositionAtCenter);
  shownFolder_ = path;
  keepFolderInView_ = true;
}

bool SettingsDialogWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == dir1_->viewport() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Wheel)) {
    keepFolderInView_ = false;
  }
  return QDialog::eventFilter(watched, event);
}

void SettingsDialogWidget::SetDirInfo(std::string_view text) {
  lblDirInfo_->setText(ToQString(text));
}

void SettingsDialogWidget::SetCircleInfo(std::string_view text) {
  lblCircleInfo_->setText(ToQString(text));
}

std::string SettingsDialogWidget::ShownFolder() const {
  const QModelIndex index = dir1_->currentIndex();
  const QString path = index.isValid() ? folders_->filePath(index) : shownFolder_;
  return ToStdString(QDir::toNativeSeparators(path));
}

void SettingsDialogWidget::ShowFolder(std::string_view folder) {
  ShowFolderInTree(ToQString(folder));
}

int SettingsDialogWidget::BubbleSize() const {
  return hScroll1_->value();
}

void SettingsDialogWidget::SetBubbleSize(int size) {
  const QSignalBlocker quiet(hScroll1_);
  hScroll1_->setValue(size);
}

void SettingsDialogWidget::SetSizeLabel(std::string_view text) {
  lblSize_->setText(ToQString(text));
}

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
  const QSignalBlocker quiet(hScroll3_);
  hScroll3_->setValue(percent);
}

void SettingsDialogWidget::SetThresholdLabel(std::string_view text) {
  lblThreshold_->setText(ToQString(text));
}

InkThreshold SettingsDialogWidget::InkThresholdChoice() const {
  if (cboThreshold_->currentIndex() != 1) return InkThreshold::Auto();
  return InkThreshold::Fixed(static_cast<std::uint8_t>(spnThresholdLevel_->value()));
}

// The level box keeps 128 while the choice is automatic, as a starting point.
void SettingsDialogWidget::ShowInkThreshold(InkThreshold threshold) {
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
  done(saved_ ? Accepted : Rejected);
}

void SettingsDialogWidget::reject() {
  saved_ = false;
  logic_.OnCancel();
}

}  // namespace markwise
