/*
 * Builds the main window and forwards what the operator does to the app. The constructor makes the
 * menus, tool bar, status bar with its progress bar and a three-pane splitter (left column, page
 * view, right settings frame), bundles the widgets into a Screen, and wires every widget hook to
 * the matching hook in events through Call, which does nothing while that hook is unset. The
 * command menus reuse the tool bar's actions, so AttachCommandMenus can fill them only once the
 * app has made the buttons; it returns early before that and after it has run once. Closing asks
 * queryClose first and calls closing only when the close goes ahead.
 */
#include "gui/markwise_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

#include "gui/escape_key.h"
#include "gui/shared_place.h"
#include "gui/twips.h"

namespace markwise {
namespace {

// The window's size before one is remembered: 19200 x 12000 twips.
constexpr int kClientWidthTwips = 19200;
constexpr int kClientHeightTwips = 12000;
// The progress bar keeps this fixed width at the status bar's right; the message takes the rest.
constexpr int kProgressWidthTwips = 3000;
constexpr int kLeastColumnWidth = 110;  // pixels: a side column never vanishes

// Review list columns' first widths; the operator can drag them.
constexpr int kReviewNameTwips = 1500;
constexpr int kReviewConfidenceTwips = 450;
constexpr int kReviewFlagsTwips = 1000;

// Shows and hides `target` as the watched widget is shown and hidden.
class VisibilityFollower final : public QObject {
 public:
  // target_ is not owned; in use the follower is parented to the target itself, so it never
  // outlives it.
  VisibilityFollower(QWidget* target, QObject* parent) : QObject(parent), target_(target) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // ShowToParent and HideToParent come from explicit show and hide of the watched widget, not
    // from an ancestor being hidden, so the target mirrors the app's own choice.
    if (event->type() == QEvent::ShowToParent) target_->setVisible(true);
    if (event->type() == QEvent::HideToParent) target_->setVisible(false);
    // The event is not consumed, so the watched widget still handles it.
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* target_;
};

template <typename Hook, typename... Args>
void Call(const Hook& hook, Args&&... args) {
  // An unset std::function hook is skipped, so the window works before the app fills in events.
  if (hook) hook(std::forward<Args>(args)...);
}

}  // namespace

MarkwiseWindow::MarkwiseWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName("frmMarkwise");
  setWindowTitle("Markwise");
  BuildMenus();

  mainToolbar_ = new ToolBarWidget("MainToolbar", this);
  addToolBar(Qt::TopToolBarArea, mainToolbar_);
  statusBar_ = new StatusBarWidget(this);
  setStatusBar(statusBar_);

  auto* central = new QWidget(this);
  // Children cannot collapse, so dragging a handle stops at each column's minimum width instead of
  // hiding it.
  panes_ = new QSplitter(Qt::Horizontal, central);
  panes_->setObjectName("Panes");
  panes_->setChildrenCollapsible(false);
  panes_->addWidget(BuildLeftColumn());
  pageView_ = new PageViewWidget(panes_);
  panes_->addWidget(pageView_);
  panes_->addWidget(BuildRightColumn());
  // Only the page view, index 1, takes extra width as the window grows; the side columns keep
  // theirs.
  panes_->setStretchFactor(0, 0);
  panes_->setStretchFactor(1, 1);
  panes_->setStretchFactor(2, 0);
  // The page view's starting share is the full client width; the splitter scales the three sizes
  // to the room it actually has.
  panes_->setSizes({PixelsFromTwips(kLeftColumnTwips), PixelsFromTwips(kClientWidthTwips),
                    PixelsFromTwips(kRightColumnTwips)});

  // In the status bar, where the eye looks for it, and only while it counts.
  progressBar_ = new ProgressBarWidget(statusBar_);
  progressBar_->setFixedWidth(PixelsFromTwips(kProgressWidthTwips));
  statusBar_->addPermanentWidget(progressBar_);

  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 2);
  layout->addWidget(panes_, 1);
  setCentralWidget(central);

  // Built only after both columns exist, since Screen takes references to widgets they create.
  screen_ = std::make_unique<Screen>(Screen{*mainToolbar_, *cfgToolBar_, *statusBar_, *progressBar_,
                                            *chkActive_, *cboProfiles_, *thumbnails_, *lvwReview_,
                                            *pageView_, *lvwSettings_, dialogs_, prompt_, pump_});
  ConnectControls();
  // Escape first gives up a drag on the page; only then does it close.
  escape_ = new EscapeKey(*this, [this] {
    if (!pageView_->CancelGesture()) close();
  });
  // The menu bar's height is added so that the area below it gets the full 12000 twips.
  resize(PixelsFromTwips(kClientWidthTwips),
         PixelsFromTwips(kClientHeightTwips) + menuBar()->sizeHint().height());
}

MarkwiseWindow::~MarkwiseWindow() = default;

void MarkwiseWindow::BuildMenus() {
  fileMenu_ = menuBar()->addMenu("&File");
  viewMenu_ = menuBar()->addMenu("&View");
  runMenu_ = menuBar()->addMenu("&Run");
  reviewMenu_ = menuBar()->addMenu("Re&view");
  QMenu* options = menuBar()->addMenu("&Options");
  options->setObjectName("mnuOptions");
  settingsAction_ = options->addAction("&Settings");
  settingsAction_->setObjectName("mnuSettings");
  QMenu* help = menuBar()->addMenu("&Help");
  help->setObjectName("mnuHelp");
  aboutAction_ = help->addAction("&About");
  aboutAction_->setObjectName("mnuAbout");
}

// The tool bar's own action goes into the menu, so that the two share their
// enabled, shown and pressed states and a menu entry is a click on the button.
void MarkwiseWindow::AddCommand(QMenu* menu, ToolBarWidget& bar, const char* key,
                                const QString& text, const QKeySequence& shortcut) {
  QAction* action = bar.ActionOf(key);
  // A key with no button leaves the menu without that entry.
  if (action == nullptr) return;
  action->setText(text);
  action->setShortcut(shortcut);
  action->setShortcutContext(Qt::WindowShortcut);
  menu->addAction(action);
}

void MarkwiseWindow::AttachCommandMenus() {
  // Before the app has made the buttons there is nothing to attach yet.
  if (!fileMenu_->isEmpty() || mainToolbar_->ButtonCount() == 0) return;
  // The profile menu is built on this same first pass, so it too is created only once.
  BuildProfileMenu();
  ToolBarWidget& bar = *mainToolbar_;
  AddCommand(fileMenu_, bar, "New", "&New profile…", QKeySequence::New);
  AddCommand(fileMenu_, bar, "Save", "&Save profile", QKeySequence::Save);
  AddCommand(fileMenu_, bar, "Delete", "&Delete profile…", {});
  fileMenu_->addSeparator();
  QAction* exportAction = fileMenu_->addAction("&Export…");
  exportAction->setObjectName("mnuExport");
  connect(exportAction, &QAction::triggered, this, [this] { Call(events.exportMenu); });
  // Not while a run goes; the menu is the only way to the command.
  connect(fileMenu_, &QMenu::aboutToShow, this, [this, exportAction] {
    // Re-checked each time the menu opens; an unset exportAvailable hook leaves Export enabled.
    exportAction->setEnabled(!events.exportAvailable || events.exportAvailable());
  });
  fileMenu_->addSeparator();
  QAction* quit = fileMenu_->addAction("&Quit", QKeySequence::Quit);
  // Quit goes through close(), so closeEvent still asks queryClose.
  connect(quit, &QAction::triggered, this, [this] { close(); });

  AddCommand(viewMenu_, bar, "ZoomIn", "Zoom &in", QKeySequence::ZoomIn);
  AddCommand(viewMenu_, bar, "ZoomOut", "Zoom &out", QKeySequence::ZoomOut);
  AddCommand(viewMenu_, bar, "ZoomToOrig", "&Actual size", QKeySequence(Qt::CTRL | Qt::Key_0));
  AddCommand(viewMenu_, bar, "FitPage", "Fit &page", {});
  AddCommand(viewMenu_, bar, "FitWidth", "Fit &width", {});

  AddCommand(runMenu_, bar, "Process", "&Process", QKeySequence(Qt::Key_F5));
  AddCommand(runMenu_, bar, "Stop", "&Stop", {});

  AddCommand(reviewMenu_, bar, "Review", "&Review", {});
  AddCommand(reviewMenu_, bar, "Okay", "Reviewed &OK", QKeySequence(Qt::CTRL | Qt::Key_Return));
  AddCommand(reviewMenu_, bar, "AcceptForm", "&Accept", {});
  AddCommand(reviewMenu_, bar, "RejectForm", "Re&ject", {});
  reviewMenu_->addSeparator();
  QAction* next = reviewMenu_->addAction("&Next form", QKeySequence(Qt::Key_F4));
  next->setObjectName("NextForm");
  // Next form has no button of its own; it reaches the app as though a main tool bar button keyed
  // NextForm were pressed.
  connect(next, &QAction::triggered, this, [this] { Call(events.mainToolbarButton, "NextForm"); });
  QAction* exception = reviewMenu_->addAction("Next e&xception", QKeySequence(Qt::Key_F3));
  exception->setObjectName("NextException");
  exception->setEnabled(false);
  connect(exception, &QAction::triggered, this,
          [this] { Call(events.mainToolbarButton, "NextException"); });
  // Usable exactly while the form commands are: in review with a form open.
  if (QAction* okay = bar.ActionOf("Okay")) {
    const auto follow = [exception, okay] {
      exception->setEnabled(okay->isVisible() && okay->isEnabled());
    };
    // changed fires when Okay's enabled or visible state changes, and follow runs once now so the
    // entry starts from Okay's present state.
    connect(okay, &QAction::changed, exception, follow);
    follow();
  }
}

// Grouping the open profile's bubbles into questions: a menu after File, and
// the same entries on the bubble list's right click.
void MarkwiseWindow::BuildProfileMenu() {
  profileMenu_ = new QMenu("&Profile", this);
  profileMenu_->setObjectName("mnuProfile");
  // Inserted before View's menu action, which puts it right after File.
  menuBar()->insertMenu(viewMenu_->menuAction(), profileMenu_);
  const auto add = [this](const char* command, const QString& text, const QKeySequence& keys) {
    QAction* action = profileMenu_->addAction(text, keys);
    action->setObjectName(command);
    // command is a string literal, so the captured pointer stays valid; the app receives it as the
    // command name, such as GroupQuestion.
    connect(action, &QAction::triggered, this,
            [this, command] { Call(events.questionCommand, std::string(command)); });
  };
  add("GroupQuestion", "&Group as question…", QKeySequence(Qt::CTRL | Qt::Key_G));
  add("Ungroup", "&Ungroup", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
  add("RenameQuestion", "&Rename question…", {});
  profileMenu_->addSeparator();
  add("ProposeQuestions", "&Propose questions", {});
  connect(profileMenu_, &QMenu::aboutToShow, this, [this] {
    const bool available = !events.questionsAvailable || events.questionsAvailable();
    // All entries share one availability; an unset questionsAvailable hook enables them all.
    for (QAction* action : profileMenu_->actions()) action->setEnabled(available);
  });
  lvwSettings_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(lvwSettings_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The request gives a point in the viewport's coordinates, mapped to the screen for exec.
    profileMenu_->exec(lvwSettings_->viewport()->mapToGlobal(at));
  });
}

void MarkwiseWindow::ShowWorkFolder(const std::string& path) {
  // cleanPath drops doubled separators and dot segments before the home check.
  QString shown = QDir::toNativeSeparators(QDir::cleanPath(QString::fromStdString(path)));
  const QString home = QDir::homePath();
  // Only the home folder itself or a path under it is shortened: with home /home/u, /home/u/work
  // shows as ~/work, while /home/u2 stays as it is.
  if (shown == home || shown.startsWith(home + '/')) shown = "~" + shown.mid(home.size());
  setWindowTitle(shown);
}

// The check box and the combo box share the top place, the thumbnail strip
// and the review list the place below: whichever is shown fills it exactly.
QWidget* MarkwiseWindow::BuildLeftColumn() {
  auto* column = new QWidget(this);
  column->setObjectName("LeftColumn");
  column->setMinimumWidth(kLeastColumnWidth);

  auto* top = new SharedPlace(column);
  chkActive_ = new CheckBoxWidget("chkActive", "Profile Active", top);
  // The check box and combo box start disabled, and the combo hidden, until the app changes them.
  chkActive_->setEnabled(false);
  cboProfiles_ = new ComboBoxWidget(top);
  cboProfiles_->setToolTip("Current classification - Click to Reclassify");
  cboProfiles_->SetWidth(2040);
  cboProfiles_->setEnabled(false);
  cboProfiles_->setVisible(false);
  top->Add(chkActive_);
  top->Add(cboProfiles_);
  // Fixed at its content's height, so all spare height in the column goes to the lower place.
  top->setFixedHeight(top->sizeHint().height());

  auto* below = new SharedPlace(column);
  thumbnails_ = new ThumbnailStripWidget(below);
  below->Add(thumbnails_);
  below->Add(BuildReviewPane(below));

  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(top);
  layout->addWidget(below, 1);
  return column;
}

// The filter field above the review list, shown and hidden with it. The app
// orders the list; a header click asks it to.
QWidget* MarkwiseWindow::BuildReviewPane(QWidget* parent) {
  auto* pane = new QWidget(parent);
  pane->setObjectName("ReviewPane");
  reviewFilter_ = new QLineEdit(pane);
  reviewFilter_->setObjectName("txtFilter");
  reviewFilter_->setPlaceholderText("Filter");
  reviewFilter_->setClearButtonEnabled(true);
  reviewFilter_->setToolTip("Show only the pages whose name or flags hold this text");
  // true gives each review row a check box, whose ticks reach reviewItemCheck.
  lvwReview_ = new KeyedListWidget("lvwReview", true, pane);
  lvwReview_->AddColumn("Image Name", kReviewNameTwips);
  lvwReview_->AddColumn("Cnf", kReviewConfidenceTwips);
  lvwReview_->AddColumn("Flags", kReviewFlagsTwips);
  // Sorting stays off so Qt never reorders rows itself; clickable sections still deliver header
  // clicks to onHeaderClick.
  lvwReview_->setSortingEnabled(false);
  lvwReview_->header()->setSectionsClickable(true);
  lvwReview_->header()->setSectionResizeMode(QHeaderView::Interactive);
  // The pane, filter field included, follows the list's explicit show and hide; parenting the
  // follower to the pane deletes it with the pane.
  lvwReview_->installEventFilter(new VisibilityFollower(pane, pane));
  lvwReview_->setVisible(false);
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(reviewFilter_);
  layout->addWidget(lvwReview_, 1);
  return pane;
}

QWidget* MarkwiseWindow::BuildRightColumn() {
  fraConfig_ = new QFrame(this);
  fraConfig_->setObjectName("fraConfig");
  fraConfig_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  fraConfig_->setMinimumWidth(kLeastColumnWidth);
  auto* layout = new QVBoxLayout(fraConfig_);
  layout->setContentsMargins(2, 2, 2, 2);
  cfgToolBar_ = new ToolBarWidget("CfgToolBar", fraConfig_);
  // No check boxes here, so this list's ItemChanged never reports ticks.
  lvwSettings_ = new KeyedListWidget("lvwSettings", false, fraConfig_);
  lvwSettings_->AddColumn("OMR Name", 1600);
  lvwSettings_->AllowSeveralSelected();  // bubbles are chosen together for a question
  // Bubble names are shown whole; a narrow column scrolls sideways.
  lvwSettings_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  layout->addWidget(cfgToolBar_);
  layout->addWidget(lvwSettings_, 1);
  return fraConfig_;
}

void MarkwiseWindow::ConnectControls() {
  // Each lambda reads events when it fires, not when it is made, so the app can fill the hooks in
  // after this runs.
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
  lvwReview_->onHeaderClick = [this](int column) { Call(events.reviewHeaderClick, column); };
  connect(reviewFilter_, &QLineEdit::textChanged, this,
          [this](const QString& text) { Call(events.reviewFilterChanged, text.toStdString()); });
  lvwSettings_->onItemClick = [this](const std::string& key) { Call(events.bubbleItemClick, key); };
  lvwSettings_->onItemDoubleClick = [this](const std::string& key) {
    Call(events.bubbleItemDoubleClick, key);
  };
  lvwSettings_->onItemEdited = [this](const std::string& key, const std::string& text) {
    Call(events.bubbleRenamed, key, text);
  };
  pageView_->onMark = [this](const MarkEvent& mark) { Call(events.markReported, mark); };
  pageView_->onMarkMoved = [this](const MarkMovedEvent& moved) { Call(events.markMoved, moved); };
  pageView_->onMarkClicked = [this](const std::string& group) { Call(events.markClicked, group); };
  pageView_->onSpace = [this] { Call(events.toggleKey); };
  pageView_->onMarksChosen = [this](const std::vector<std::string>& groups) {
    Call(events.marksChosen, groups);
  };
  pageView_->toolTipOf = [this](const std::string& group) {
    // Unlike the other hooks this one returns a value, so an unset markToolTip gives an empty tip.
    return events.markToolTip ? events.markToolTip(group) : std::string();
  };
  auto* space = new QShortcut(QKeySequence(Qt::Key_Space), lvwSettings_);
  // Widget context limits this space key to the bubble list while it has focus; the page view
  // reports its own space through onSpace.
  space->setContext(Qt::WidgetShortcut);
  connect(space, &QShortcut::activated, this, [this] { Call(events.toggleKey); });
  connect(settingsAction_, &QAction::triggered, this, [this] { Call(events.settingsMenu); });
  connect(aboutAction_, &QAction::triggered, this, [this] { Call(events.aboutMenu); });
}

void MarkwiseWindow::closeEvent(QCloseEvent* event) {
  // A false answer ignores the event, so the window stays open and closing is not called.
  if (events.queryClose && !events.queryClose()) {
    event->ignore();
    return;
  }
  // Runs only once the close is certain, just before the event is accepted.
  Call(events.closing);
  event->accept();
}

}  // namespace markwise
