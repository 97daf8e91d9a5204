#include "app/work_folder_change.h"

#include "app/ask_to_save.h"
#include "app/form_review.h"
#include "app/form_save.h"
#include "app/main_window.h"
#include "app/profile_store.h"
#include "app/profile_strip.h"
#include "app/review_mode.h"
#include "app/settings_dialog.h"
#include "engine/storage/work_folders.h"

namespace markwise {

namespace {

bool AskAboutUnsavedWork(MainWindow& window) {
  return AskToSave(UnsavedWork::Form, window.state, window.screen.MsgBox,
                   [&window] { return SaveReviewedForm(window); }) &&
         AskToSave(UnsavedWork::Profile, window.state, window.screen.MsgBox,
                   [&window] { return SaveProfile(window); });
}

void TakeFolder(MainWindow& window, SettingsStore& store, const std::string& folder) {
  // No operation is under way (a hold refuses the change), so the old folder's
  // lock is let go with nothing waiting on it; the next hold takes the new one.
  window.folderLock.reset();
  window.settings.WorkDir = folder;
  store.WriteSetting(kSettingsSection, "WorkDir", folder);
  window.folders = WorkFoldersOf(folder);
  window.profileLog.MoveTo(window.folders.Log);
  window.processLog.MoveTo(window.folders.Log);
}

// What a fresh start shows: profile mode, no profile, form or page open.
void StartAfresh(MainWindow& window) {
  if (window.state.ReviewMode) {
    SwitchReviewMode(window);
    window.screen.MainToolbar.SetButtonPressed("Review", false);
  }
  ReleaseForm(window.review);
  window.review.ReviewedCount = 0;
  window.screen.lvwReview.Clear();

  WindowState& state = window.state;
  state.ProfileDirty = false;
  state.FormDirty = false;
  state.ProfileActive = false;
  state.ProfileFilePath.clear();
  state.ProfileName.clear();
  state.SourceImagePath.clear();
  state.ReviewFileName.clear();
  state.Editor = EditorState{};

  CurrentProfile& profile = window.current;
  profile.document.reset();
  ClearBubbles(profile);
  profile.ProfileFilePath.clear();
  profile.ProfileName.clear();
  profile.SourceImagePath.clear();
  window.SelectedProfileNumber = 0;
  window.page = LoadedPage{};
  window.matches.clear();

  Screen& screen = window.screen;
  screen.ImgEdit1.ClearView();
  screen.lvwSettings.Clear();
  screen.chkActive.SetChecked(false);
  screen.chkActive.SetEnabled(false);
  screen.ImgThumbnail1.ClearThumbSelection();
  window.toolBars.DisableProfileCommands();
  window.toolBars.DisableEditTools();
  screen.StatusBar1.SetPanelText("ElapsedTime", "");
  BuildProfileStrip(window);
}

}  // namespace

std::string ShortFolderName(std::string_view folder) {
  while (folder.size() > 1 && folder.ends_with('/')) folder.remove_suffix(1);
  const std::size_t slash = folder.rfind('/');
  if (slash == std::string_view::npos || folder.size() == 1) return std::string(folder);
  return std::string(folder.substr(slash + 1));
}

FolderChange ChangeWorkFolder(MainWindow& window, SettingsStore& store, const std::string& folder,
                              const std::function<void(const std::string&)>& showFolder) {
  if (folder.empty() || SameFolder(folder, window.settings.WorkDir)) {
    return FolderChange::Same;
  }
  Prompt& prompt = window.screen.MsgBox;
  if (window.state.RunGoing || window.folderHolds > 0) {
    prompt.Ask("The working folder cannot change while pages are being processed. Choose \"" +
                   ShortFolderName(folder) + "\" again in the settings once the run has ended.",
               kWorkFolderTitle, PromptButtons::Ok);
    return FolderChange::RunGoing;
  }
  if (!AskAboutUnsavedWork(window)) return FolderChange::Cancelled;
  if (const Status made = MakeChosenWorkFolder(folder); !made) {
    prompt.Ask("Markwise cannot work in \"" + ShortFolderName(folder) + "\": " + made.error() +
                   ". It goes on in \"" + ShortFolderName(window.settings.WorkDir) + "\".",
               kWorkFolderTitle, PromptButtons::Ok);
    return FolderChange::Failed;
  }
  const std::string before = window.settings.WorkDir;
  window.profileLog.Write("Working folder left for [" + folder + "]", false);
  TakeFolder(window, store, folder);
  StartAfresh(window);
  window.profileLog.Write("Working folder: [" + folder + "], before [" + before + "]", false);
  window.screen.StatusBar1.SetPanelText("Message",
                                        "Now working in \"" + ShortFolderName(folder) + "\"");
  if (showFolder) showFolder(folder);
  return FolderChange::Taken;
}

}  // namespace markwise
