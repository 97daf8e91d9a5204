#pragma once

#include "app/fakes/fake_check_box.h"
#include "app/fakes/fake_combo_box.h"
#include "app/fakes/fake_event_pump.h"
#include "app/fakes/fake_file_dialogs.h"
#include "app/fakes/fake_keyed_list.h"
#include "app/fakes/fake_page_view.h"
#include "app/fakes/fake_prompt.h"
#include "app/fakes/fake_status_bar.h"
#include "app/fakes/fake_thumbnail_strip.h"
#include "app/fakes/fake_tool_bar.h"
#include "app/fakes/transcript.h"
#include "app/screen.h"

namespace markwise::fakes {

// The main window's controls as the window lays them out before set-up: no
// tool-bar buttons yet, the list columns in place, chkActive disabled,
// cboProfiles and lvwReview hidden. All fakes write to one transcript, each line
// starting with the control's name. Pass `screen` to the code under test.
class FakeScreen {
 public:
  FakeScreen() {
    chkActive.enabled = false;
    cboProfiles.enabled = false;
    cboProfiles.visible = false;
    cboProfiles.width = 2040;
    lvwReview.visible = false;
    lvwReview.columns = {{"Image Name", 1600}, {"Cnf", 500}, {"Flags", 1100}};
    lvwSettings.columns = {{"OMR Name", 1600}};
  }
  FakeScreen(const FakeScreen&) = delete;
  FakeScreen& operator=(const FakeScreen&) = delete;

  Transcript transcript;
  FakeToolBar MainToolbar{transcript, "MainToolbar"};
  FakeToolBar CfgToolBar{transcript, "CfgToolBar"};
  FakeStatusBar StatusBar1{transcript, "StatusBar1"};
  FakeProgressBar ProgressBar1{transcript, "ProgressBar1"};
  FakeCheckBox chkActive{transcript, "chkActive"};
  FakeComboBox cboProfiles{transcript, "cboProfiles"};
  FakeThumbnailStrip ImgThumbnail1{transcript, "ImgThumbnail1"};
  FakeKeyedList lvwReview{transcript, "lvwReview"};
  FakePageView ImgEdit1{transcript, "ImgEdit1"};
  FakeKeyedList lvwSettings{transcript, "lvwSettings"};
  FakeFileDialogs CommonDialog1{transcript, "CommonDialog1"};
  FakePrompt MsgBox{transcript, "MsgBox"};
  FakeEventPump Events{transcript, "Events"};

  Screen screen{MainToolbar,   CfgToolBar,    StatusBar1, ProgressBar1, chkActive,
                cboProfiles,   ImgThumbnail1, lvwReview,  ImgEdit1,     lvwSettings,
                CommonDialog1, MsgBox,        Events};

  // The transcript lines of one control ("ImgEdit1") or button ("MainToolbar[Save]").
  std::vector<std::string> LinesOf(std::string_view prefix) const {
    return transcript.StartingWith(prefix);
  }
};

}  // namespace markwise::fakes
