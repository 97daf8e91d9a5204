#pragma once

#include "app/check_box.h"
#include "app/combo_box.h"
#include "app/event_pump.h"
#include "app/file_dialogs.h"
#include "app/keyed_list.h"
#include "app/page_view.h"
#include "app/thumbnail_strip.h"
#include "app/tool_bar.h"
#include "engine/pipeline/operator_feedback.h"

namespace markwise {

// Every control of the main window frmMarkwise the app drives, by its control
// name, plus the window's message boxes and its event queue. The front end owns
// the controls; the app holds this for the life of the window.
struct Screen {
  ToolBar& MainToolbar;
  ToolBar& CfgToolBar;
  StatusBar& StatusBar1;  // panels "File", "Message", "Progress", "ElapsedTime"
  ProgressBar& ProgressBar1;
  CheckBox& chkActive;
  ComboBox& cboProfiles;
  ThumbnailStrip& ImgThumbnail1;
  KeyedList& lvwReview;
  PageView& ImgEdit1;
  KeyedList& lvwSettings;
  FileDialogs& CommonDialog1;
  Prompt& MsgBox;
  EventPump& Events;
};

}  // namespace markwise
