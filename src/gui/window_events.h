#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gui/mark_events.h"

namespace markwise {

// Where the main window's events meet the app's operations. Each control
// reports what the operator did to one of these hooks; an empty hook means the
// event does nothing yet. They are filled where the program is put together
// (ConnectAppOperations), each with the app operation named beside it.
struct WindowEvents {
  // MainToolbar and CfgToolBar clicks, by button key.
  std::function<void(const std::string& key)> mainToolbarButton;  // OnMainToolbarButton
  std::function<void(const std::string& key)> editToolButton;     // OnEditToolButton

  // ImgThumbnail1, by thumbnail number from 1 (0: over no thumbnail).
  std::function<void(int number)> thumbnailClick;  // OnThumbnailClick
  std::function<void(int number)> thumbnailHover;  // the profile's name as tool tip

  // chkActive, clicked by the operator.
  std::function<void(bool checked)> activeClicked;

  // cboProfiles, the profile selector of the review.
  std::function<void()> profilesDropDown;
  std::function<void()> profilesFocusLost;
  std::function<void(const std::string& text)> profileChosen;

  // lvwReview, by item key.
  std::function<void(const std::string& key)> reviewItemClick;  // OpenFormForReview
  std::function<void(const std::string& key, bool checked)> reviewItemCheck;
  std::function<void(const std::string& key)> reviewMouseOver;  // empty key: no item
  std::function<void(int column)> reviewHeaderClick;            // OnReviewHeaderClicked
  // The filter field above it: OnReviewFilterChanged.
  std::function<void(const std::string& text)> reviewFilterChanged;

  // lvwSettings, by entry key ("OMR" and a number).
  std::function<void(const std::string& key)> bubbleItemClick;
  std::function<void(const std::string& key)> bubbleItemDoubleClick;  // ToggleMark in review
  std::function<void(const std::string& key, const std::string& text)> bubbleRenamed;

  // ImgEdit1.
  std::function<void(const MarkEvent&)> markReported;    // OnMarkReported
  std::function<void(const MarkMovedEvent&)> markMoved;  // OnMarkMoved
  // A click on a mark that left it where it was, by group: ToggleMarkOfGroup.
  std::function<void(const std::string& group)> markClicked;
  // Space on the page view or the bubble list: ToggleMark in review.
  std::function<void()> toggleKey;
  // Marks chosen together on the page, by group: OnMarksChosen.
  std::function<void(const std::vector<std::string>& groups)> marksChosen;
  // The tool tip of a bubble's mark: BubbleToolTip.
  std::function<std::string(const std::string& group)> markToolTip;

  // Menus.
  std::function<void()> settingsMenu;
  std::function<void()> aboutMenu;
  std::function<void()> exportMenu;       // OnExportCommand
  std::function<bool()> exportAvailable;  // asked as the File menu opens
  // The Profile menu (also the bubble list's context menu), by command:
  // "GroupQuestion", "Ungroup", "RenameQuestion", "ProposeQuestions".
  std::function<void(const std::string& command)> questionCommand;
  std::function<bool()> questionsAvailable;  // asked as the menu opens

  // Closing the window (close box, Escape, the system): false keeps it open.
  // The app asks about unsaved forms and profiles here.
  std::function<bool()> queryClose;
  // The window is closing for good.
  std::function<void()> closing;
};

}  // namespace markwise
