#pragma once

#include <QMainWindow>
#include <memory>

#include "app/screen.h"
#include "gui/check_box_widget.h"
#include "gui/combo_box_widget.h"
#include "gui/event_pump_qt.h"
#include "gui/file_dialogs_qt.h"
#include "gui/keyed_list_widget.h"
#include "gui/message_box_prompt.h"
#include "gui/page_view_widget.h"
#include "gui/progress_bar_widget.h"
#include "gui/status_bar_widget.h"
#include "gui/thumbnail_strip_widget.h"
#include "gui/tool_bar_widget.h"
#include "gui/window_events.h"

class QAction;
class QFrame;
class QLineEdit;
class QMenu;
class QSplitter;

namespace markwise {

class EscapeKey;

// The main window frmMarkwise: the main tool bar on top; three panes side by
// side with splitters between them: a left column with chkActive or
// cboProfiles above the thumbnail strip or the review list (each pair shares
// one place); the page view taking the spare width; a right column, fraConfig,
// with CfgToolBar above lvwSettings; the status bar with the progress bar at
// the bottom. Every tool-bar command is also in a menu. The window owns its
// controls and hands them to the app as a Screen; what the operator does goes
// to the hooks in `events`.
class MarkwiseWindow final : public QMainWindow {
 public:
  static constexpr int kLeftColumnTwips = 3300;  // the side columns' first widths
  static constexpr int kRightColumnTwips = 2700;

  explicit MarkwiseWindow(QWidget* parent = nullptr);
  ~MarkwiseWindow() override;

  Screen& screen() { return *screen_; }
  WindowEvents events;

  ToolBarWidget& MainToolbar() { return *mainToolbar_; }
  ToolBarWidget& CfgToolBar() { return *cfgToolBar_; }
  StatusBarWidget& StatusBar1() { return *statusBar_; }
  ProgressBarWidget& ProgressBar1() { return *progressBar_; }
  CheckBoxWidget& chkActive() { return *chkActive_; }
  ComboBoxWidget& cboProfiles() { return *cboProfiles_; }
  ThumbnailStripWidget& ImgThumbnail1() { return *thumbnails_; }
  KeyedListWidget& lvwReview() { return *lvwReview_; }
  QLineEdit& ReviewFilter() { return *reviewFilter_; }
  PageViewWidget& ImgEdit1() { return *pageView_; }
  KeyedListWidget& lvwSettings() { return *lvwSettings_; }
  QFrame& fraConfig() { return *fraConfig_; }
  QAction& SettingsMenuEntry() { return *settingsAction_; }
  QAction& AboutMenuEntry() { return *aboutAction_; }
  MessageBoxPrompt& MsgBox() { return prompt_; }
  QSplitter& Panes() { return *panes_; }

  // Puts the tool bars' commands into the menus, with their shortcuts, once
  // the app has made the buttons; a call before that does nothing.
  void AttachCommandMenus();
  // The working folder, in the title bar.
  void ShowWorkFolder(const std::string& path);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  void BuildProfileMenu();
  void AddCommand(QMenu* menu, ToolBarWidget& bar, const char* key, const QString& text,
                  const QKeySequence& shortcut);
  QWidget* BuildLeftColumn();
  QWidget* BuildRightColumn();
  QWidget* BuildReviewPane(QWidget* parent);
  void ConnectControls();

  ToolBarWidget* mainToolbar_ = nullptr;
  ToolBarWidget* cfgToolBar_ = nullptr;
  StatusBarWidget* statusBar_ = nullptr;
  ProgressBarWidget* progressBar_ = nullptr;
  CheckBoxWidget* chkActive_ = nullptr;
  ComboBoxWidget* cboProfiles_ = nullptr;
  ThumbnailStripWidget* thumbnails_ = nullptr;
  KeyedListWidget* lvwReview_ = nullptr;
  QLineEdit* reviewFilter_ = nullptr;
  PageViewWidget* pageView_ = nullptr;
  KeyedListWidget* lvwSettings_ = nullptr;
  QFrame* fraConfig_ = nullptr;
  QSplitter* panes_ = nullptr;
  QMenu* fileMenu_ = nullptr;
  QMenu* viewMenu_ = nullptr;
  QMenu* runMenu_ = nullptr;
  QMenu* reviewMenu_ = nullptr;
  QMenu* profileMenu_ = nullptr;
  QAction* settingsAction_ = nullptr;
  QAction* aboutAction_ = nullptr;
  MessageBoxPrompt prompt_{this};
  QtFileDialogs dialogs_{this};
  QtEventPump pump_;
  EscapeKey* escape_ = nullptr;
  std::unique_ptr<Screen> screen_;
};

}  // namespace markwise
