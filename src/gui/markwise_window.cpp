#include "gui/markwise_window.h"

#include <QCloseEvent>
#include <QFrame>
#include <QMenuBar>
#include <QVBoxLayout>

#include "gui/escape_key.h"
#include "gui/shared_place.h"
#include "gui/twips.h"

namespace markwise {
namespace {

// The window's client area at start: 12015 x 7920 twips.
constexpr int kClientWidthTwips = 12015;
constexpr int kClientHeightTwips = 7920;
constexpr int kProgressWidthTwips = 1980;

template <typename Hook, typename... Args>
void Call(const Hook& hook, Args&&... args) {
  if (hook) hook(std::forward<Args>(args)...);
}

}  // namespace

MarkwiseWindow::MarkwiseWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName("frmMarkwise");
  setWindowTitle("Markwise - Verariz");
  BuildMenus();

  mainToolbar_ = new ToolBarWidget("MainToolbar", this);
  addToolBar(Qt::TopToolBarArea, mainToolbar_);
  statusBar_ = new StatusBarWidget(this);
  setStatusBar(statusBar_);

  auto* central = new QWidget(this);
  auto* columns = new QHBoxLayout();
  columns->setContentsMargins(0, 0, 0, 0);
  columns->addWidget(BuildLeftColumn());
  pageView_ = new PageViewWidget(central);
  columns->addWidget(pageView_, 1);
  columns->addWidget(BuildRightColumn());

  progressBar_ = new ProgressBarWidget(central);
  progressBar_->setFixedWidth(PixelsFromTwips(kProgressWidthTwips));
  auto* bottom = new QHBoxLayout();
  bottom->setContentsMargins(0, 0, 0, 0);
  bottom->addStretch(1);
  bottom->addWidget(progressBar_);
  bottom->addSpacing(PixelsFromTwips(kRightColumnTwips) + columns->spacing());

  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 2);
  layout->addLayout(columns, 1);
  layout->addLayout(bottom);
  setCentralWidget(central);

  screen_ = std::make_unique<Screen>(Screen{*mainToolbar_, *cfgToolBar_, *statusBar_, *progressBar_,
                                            *chkActive_, *cboProfiles_, *thumbnails_, *lvwReview_,
                                            *pageView_, *lvwSettings_, dialogs_, prompt_, pump_});
  ConnectControls();
  escape_ = new EscapeKey(*this, [this] { close(); });
  resize(PixelsFromTwips(kClientWidthTwips),
         PixelsFromTwips(kClientHeightTwips) + menuBar()->sizeHint().height());
}

MarkwiseWindow::~MarkwiseWindow() = default;

void MarkwiseWindow::BuildMenus() {
  QMenu* options = menuBar()->addMenu("&Options");
  options->setObjectName("mnuOptions");
  settingsAction_ = options->addAction("&Settings");
  settingsAction_->setObjectName("mnuSettings");
  QMenu* help = menuBar()->addMenu("&Help");
  help->setObjectName("mnuHelp");
  aboutAction_ = help->addAction("&About");
  aboutAction_->setObjectName("mnuAbout");
}

// The check box and the combo box share the top place, the thumbnail strip
// and the review list the place below: whichever is shown fills it exactly.
QWidget* MarkwiseWindow::BuildLeftColumn() {
  auto* column = new QWidget(this);
  column->setObjectName("LeftColumn");
  column->setFixedWidth(PixelsFromTwips(kLeftColumnTwips));

  auto* top = new SharedPlace(column);
  chkActive_ = new CheckBoxWidget("chkActive", "Profile Active", top);
  chkActive_->setEnabled(false);
  cboProfiles_ = new ComboBoxWidget(top);
  cboProfiles_->setToolTip("Current classification - Click to Reclassify");
  cboProfiles_->SetWidth(2040);
  cboProfiles_->setEnabled(false);
  cboProfiles_->setVisible(false);
  top->Add(chkActive_);
  top->Add(cboProfiles_);
  top->setFixedHeight(top->sizeHint().height());

  auto* below = new SharedPlace(column);
  thumbnails_ = new ThumbnailStripWidget(below);
  lvwReview_ = new KeyedListWidget("lvwReview", true, below);
  lvwReview_->AddColumn("Image Name", 1400);
  lvwReview_->AddColumn("Cnf", 600);
  lvwReview_->setVisible(false);
  below->Add(thumbnails_);
  below->Add(lvwReview_);

  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(top);
  layout->addWidget(below, 1);
  return column;
}

QWidget* MarkwiseWindow::BuildRightColumn() {
  fraConfig_ = new QFrame(this);
  fraConfig_->setObjectName("fraConfig");
  fraConfig_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  fraConfig_->setFixedWidth(PixelsFromTwips(kRightColumnTwips));
  auto* layout = new QVBoxLayout(fraConfig_);
  layout->setContentsMargins(2, 2, 2, 2);
  cfgToolBar_ = new ToolBarWidget("CfgToolBar", fraConfig_);
  lvwSettings_ = new KeyedListWidget("lvwSettings", false, fraConfig_);
  lvwSettings_->AddColumn("OMR Name", 1600);
  layout->addWidget(cfgToolBar_);
  layout->addWidget(lvwSettings_, 1);
  return fraConfig_;
}

void MarkwiseWindow::ConnectControls() {
  mainToolbar_->onButton = [this](const std::string& key) { Call(events.mainToolbarButton, key); };
  cfgToolBar_->onButton = [this](const std::string& key) { Call(events.editToolButton, key); };
  thumbnails_->onClick = [this](int number) { Call(events.thumbnailClick, number); };
  thumbnails_->onHover = [this](int number) { Call(events.thumbnailHover, number); };
  chkActive_->onClick = [this](bool checked) { Call(events.activeClicked, checked); };
  cboProfiles_->onDropDown = [this] { Call(events.profilesDropDown); };
  cboProfiles_->onFocusLost = [this] { Call(events.profilesFocusLost); };
  cboProfiles_->onChosen = [this](const std::string& text) { Call(events.profileChosen, text); };
  lvwReview_->onItemClick = [this](const std::string& key) { Call(events.reviewItemClick, key); };
  lvwReview_->onItemCheck = [this](const std::string& key, bool checked) {
    Call(events.reviewItemCheck, key, checked);
  };
  lvwReview_->onMouseOver = [this](const std::string& key) { Call(events.reviewMouseOver, key); };
  lvwSettings_->onItemClick = [this](const std::string& key) { Call(events.bubbleItemClick, key); };
  lvwSettings_->onItemDoubleClick = [this](const std::string& key) {
    Call(events.bubbleItemDoubleClick, key);
  };
  lvwSettings_->onItemEdited = [this](const std::string& key, const std::string& text) {
    Call(events.bubbleRenamed, key, text);
  };
  pageView_->onMark = [this](const MarkEvent& mark) { Call(events.markReported, mark); };
  pageView_->onMarkMoved = [this](const MarkMovedEvent& moved) { Call(events.markMoved, moved); };
  connect(settingsAction_, &QAction::triggered, this, [this] { Call(events.settingsMenu); });
  connect(aboutAction_, &QAction::triggered, this, [this] { Call(events.aboutMenu); });
}

void MarkwiseWindow::closeEvent(QCloseEvent* event) {
  if (events.queryClose && !events.queryClose()) {
    event->ignore();
    return;
  }
  Call(events.closing);
  event->accept();
}

}  // namespace markwise
