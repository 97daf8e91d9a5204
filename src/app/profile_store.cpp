#include "app/profile_store.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "app/blank_form_image.h"
#include "app/form_review.h"
#include "app/profile_strip.h"
#include "app/profile_view.h"
#include "app/work_folder_hold.h"
#include "engine/analysis/form_classification.h"
#include "engine/formats/profile_file.h"
#include "engine/pipeline/box_text.h"
#include "engine/pipeline/page_loading.h"
#include "engine/pipeline/profile_creation.h"
#include "engine/storage/folder_listing.h"

namespace markwise {

namespace {

namespace fs = std::filesystem;

// A page wider than this on screen is zoomed out when a profile opens.
constexpr int kOpenedPageWidth = 750;
constexpr double kZoomOutStep = 0.96;

void SetProfileDirty(MainWindow& window, bool dirty) {
  window.state.ProfileDirty = dirty;
  window.current.ProfileDirty = dirty;
}

// The log line comes first, so the reason is on record before the operator is
// kept waiting by the message box.
void ReportFailure(MainWindow& window, const std::string& logLine, const std::string& message) {
  window.profileLog.Write(logLine, true);
  window.screen.MsgBox.Ask(message, "", PromptButtons::Ok);
}

bool FileExists(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// The file the page view shows for the profile's image: JPEG, PNG and grey or
// colour TIFF forms through their two-colour copy, others as they are. An image that cannot be
// shown is logged; the view is then given its path and shows nothing.
std::string ShownImageOf(MainWindow& window, const std::string& image) {
  if (!FileExists(image)) {
    window.profileLog.Write("Profile image not found: " + image, true);
    return image;
  }
  if (!NeedsTwoColourCopy(image)) return image;
  std::string copy = window.folders.Temp + std::string(kTiffDisplayCopy);
  const Status written =
      WriteTwoColourCopy(image, *BlankFormFormatOf(image), window.settings.Threshold, copy);
  if (!written) {
    window.profileLog.Write("Profile image not shown: " + image + ": " + written.error(), true);
    return image;
  }
  return copy;
}

// Zooms out in steps of 4 % until the page is at most 750 view pixels wide.
// A view that stops zooming out (a smallest zoom of its own) ends the loop.
void FitOpenedPage(PageView& view) {
  int width = view.ShownWidth();
  while (width > kOpenedPageWidth) {
    view.SetZoom(view.Zoom() * kZoomOutStep);
    const int narrower = view.ShownWidth();
    if (narrower >= width) break;
    width = narrower;
  }
}

// The group the next bubble added in the editor draws into.
void PrepareNextGroup(MainWindow& window) {
  const std::string next = std::to_string(window.current.BubbleCount + 1);
  window.screen.ImgEdit1.StartGroup(next);
  window.screen.ImgEdit1.UseGroup(next);
}

void SelectFirstBubble(MainWindow& window) {
  KeyedList& list = window.screen.lvwSettings;
  if (list.ItemCount() == 0) return;
  window.screen.ImgEdit1.SelectGroup("0");
  const std::string first = list.ItemKey(1);
  list.SelectItem(first);
  list.EnsureVisible(first);
}

// Replaces the open profile's document with the file at state.ProfileFilePath.
// A file that cannot be read is logged and leaves the open profile whole.
bool ReadProfileToOpen(MainWindow& window) {
  CurrentProfile& profile = window.current;
  const std::string& path = window.state.ProfileFilePath;
  std::string previousPath = std::exchange(profile.ProfileFilePath, path);
  if (const Status loaded = LoadProfileDocument(profile); !loaded) {
    profile.ProfileFilePath = std::move(previousPath);
    window.profileLog.Write("Profile not loaded: " + FileNameOf(path) + ": " + loaded.error(),
                            true);
    return false;
  }
  return true;
}

// The log line and the status texts naming the profile just read, its image
// as the file names it and its bubble count.
void ShowOpenedProfileStatus(MainWindow& window) {
  const CurrentProfile& profile = window.current;
  const std::string profileName = BaseNameOf(profile.ProfileFilePath);
  window.profileLog.Write("Loaded Profile: " + profileName, true);
  window.state.SourceImagePath = profile.SourceImagePath;
  StatusBar& status = window.screen.StatusBar1;
  status.SetPanelText("Message", "Profile [" + profileName + "], Image [" +
                                     FileNameOf(profile.SourceImagePath) + "]");
  status.SetPanelText("ElapsedTime", "OMRs:" + std::to_string(profile.BubbleCount));
}

// After a profile is deleted, or a new one could not be made, the window holds
// no profile: its document must not be saved over a file, and there is nothing
// to edit or to ask about.
void LeaveNoProfileOpen(MainWindow& window) {
  SetProfileDirty(window, false);
  window.toolBars.DisableProfileCommands();
  window.toolBars.DisableEditTools();
  window.screen.chkActive.SetEnabled(false);
  window.SelectedProfileNumber = 0;
}

// The removal is not forced: a file without write permission stays, as it
// would where the file system itself refuses to delete read-only files.
Status DeleteProfileFile(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error || !fs::is_regular_file(status)) return Status::Failure("the file does not exist");
  if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) {
    return Status::Failure("the file is read-only");
  }
  if (!fs::remove(path, error)) return Status::Failure(error.message());
  return Status::Ok();
}

// The open profile's thumbnail, selected in the strip.
void SelectProfileThumbnail(MainWindow& window) {
  const std::int32_t index = ProfileIndexOf(window.profiles, window.current.ProfileName);
  if (index < 0) return;
  window.SelectedProfileNumber = index + 1;
  window.screen.ImgThumbnail1.ClearThumbSelection();
  window.screen.ImgThumbnail1.ThumbSelected(index + 1);
}

std::int32_t LiveBubbles(const CurrentProfile& profile) {
  std::int32_t live = 0;
  for (std::size_t i = 1; i < profile.bubbles.size(); ++i) live += profile.bubbles[i].InUse ? 1 : 0;
  return live;
}

// Two active profiles of one layout score alike on every page; the earlier
// one always wins, which the operator should know.
void WarnOfSameLayouts(const ProfileSet& set, LogSink& profileLog) {
  for (std::size_t a = 0; a < set.profiles.size(); ++a) {
    if (!set.profiles[a].Active) continue;
    for (std::size_t b = a + 1; b < set.profiles.size(); ++b) {
      if (!set.profiles[b].Active || !SameLayout(set.profiles[a], set.profiles[b])) continue;
      profileLog.Write("Warning: profiles " + set.profiles[a].Name + " and " +
                           set.profiles[b].Name + " have the same layout; pages are read as " +
                           set.profiles[a].Name,
                       true);
    }
  }
}

}  // namespace

ProfileSet LoadAllProfiles(const std::string& profilesFolder, LogSink& profileLog,
                           StatusBar& status) {
  ProfileSet set;
  for (const std::string& file : ListFilesWithExtension(profilesFolder, "bsp")) {
    const std::string path = profilesFolder + file;
    Expected<Profile> profile = ReadProfileFile(path);
    if (!profile) {
      profileLog.Write("Profile not loaded: " + file + ": " + profile.error(), true);
      continue;
    }
    profileLog.Write("Loaded Profile: " + file, true);
    // Kept for the strip, where bubbles can be added to it; reading passes it over.
    if (UsableBubbleCount(*profile) == 0) {
      profileLog.Write("Profile not used for reading: " + file + ": it has no bubbles", true);
    }
    status.SetPanelText("Message", "Loading profile " + path);
    if (profile->Active) ++set.ActiveProfileCount;
    set.profiles.push_back(std::move(*profile));
    ++set.ProfileCount;
  }
  WarnOfSameLayouts(set, profileLog);
  const std::string counts = "Profiles:" + std::to_string(set.ProfileCount) +
                             ", Active:" + std::to_string(set.ActiveProfileCount);
  profileLog.Write(counts, false);
  status.SetPanelText("File", counts);
  status.SetPanelText("Message", "Ready");
  return set;
}

std::string ProfileFilePathOf(const std::string& profilesFolder, const std::string& name) {
  std::string plain = profilesFolder + name + ".bsp";
  if (FileExists(plain)) return plain;
  for (const std::string& file : ListFilesWithExtension(profilesFolder, "bsp")) {
    if (BaseNameOf(file) == name) return profilesFolder + file;
  }
  return plain;
}

bool CreateProfile(MainWindow& window) {
  const WorkFolderHold held(window);
  if (!held) return false;
  Screen& screen = window.screen;
  CurrentProfile& profile = window.current;
  PrepareBubbleList(screen.lvwSettings);
  ClearBubbles(profile);
  SetProfileDirty(window, false);
  window.state.Editor.ShowingRunResult = false;
  window.state.Editor.AddCircleMode = false;
  screen.ImgEdit1.SetZoom(100);

  profile.ProfileFilePath = window.state.ProfileFilePath;
  profile.ProfileName = window.state.ProfileName;
  profile.SourceImagePath = window.state.SourceImagePath;
  DetectionFeedback feedback{screen.StatusBar1, screen.ProgressBar1, screen.MsgBox,
                             window.profileLog};
  const ProfileCreationContext context{window.folders,  window.settings.VerariZize, feedback,
                                       screen.ImgEdit1, window.settings.Threshold,
                                       /*blankPage=*/1, /*keepWithoutBubbles=*/true};
  if (!CreateProfileFromBlankForm(profile, context)) {
    profile.document.reset();
    LeaveNoProfileOpen(window);
    return false;
  }
  // A PDF blank is shown and kept as the TIFF of its page.
  window.state.SourceImagePath = profile.SourceImagePath;
  // Inactive when no bubble was found: it waits for bubbles added by hand.
  window.state.ProfileActive = IsProfileActive(profile);
  screen.chkActive.SetChecked(window.state.ProfileActive);

  window.state.Editor.SelectMode = true;
  ShowProfileVerariz(window);
  // The new file's Count is the number of bubbles found; the next bubble added
  // in the editor takes the group after them.
  profile.BubbleCount = static_cast<std::int16_t>(profile.bubbles.size() - 1);
  screen.StatusBar1.SetPanelText("ElapsedTime", "OMRs:" + std::to_string(profile.BubbleCount));
  PrepareNextGroup(window);
  screen.ImgEdit1.FitTo(FitMode::PageWidth);
  window.toolBars.ProfileOpened();
  screen.ImgEdit1.SelectTool(MarkTool::Select);
  screen.chkActive.SetEnabled(true);
  // The file is on disk and active: it is a profile to process with now.
  BuildProfileStrip(window);
  SelectProfileThumbnail(window);
  SelectFirstBubble(window);
  return true;
}

bool LoadProfile(MainWindow& window) {
  Screen& screen = window.screen;
  CurrentProfile& profile = window.current;
  // Read before anything changes, so that a file that cannot be read leaves
  // the open profile and the window as they were.
  if (!ReadProfileToOpen(window)) return false;

  PrepareBubbleList(screen.lvwSettings);
  screen.ProgressBar1.SetValue(0);
  screen.chkActive.SetChecked(false);
  window.state.Editor.ShowingRunResult = false;
  window.state.Editor.AddCircleMode = false;

  ShowOpenedProfileStatus(window);
  window.state.ProfileActive = IsProfileActive(profile);
  screen.chkActive.SetChecked(window.state.ProfileActive);
  profile.SourceImagePath = ShownImageOf(window, profile.SourceImagePath);
  window.state.SourceImagePath = profile.SourceImagePath;
  screen.ImgEdit1.ShowFile(profile.SourceImagePath);
  screen.ImgEdit1.SetZoom(100);
  screen.ImgEdit1.Render();

  window.state.Editor.SelectMode = true;
  ShowProfileVerariz(window);
  FitOpenedPage(screen.ImgEdit1);
  PrepareNextGroup(window);
  window.toolBars.ProfileOpened();
  SelectFirstBubble(window);
  screen.ImgEdit1.SelectTool(MarkTool::Select);
  SetProfileDirty(window, false);
  return true;
}

bool SaveProfile(MainWindow& window) {
  const WorkFolderHold held(window);
  if (!held) return false;
  CurrentProfile& profile = window.current;
  const std::string profileName = BaseNameOf(profile.ProfileFilePath);
  if (window.state.ProfileActive && LiveBubbles(profile) == 0) {
    // It would be passed over by every run; saved inactive it keeps its place.
    const std::string reason = "a profile without bubbles cannot be active";
    ReportFailure(window, "Profile not saved: " + profileName + ": " + reason,
                  "Profile \"" + profileName + "\" could not be saved: " + reason +
                      ". Add bubbles or clear Profile Active.");
    return false;
  }
  const Status saved = SaveProfile(profile, window.state.ProfileActive);
  if (!saved) {
    ReportFailure(window, "Profile not saved: " + profileName + ": " + saved.error(),
                  "Profile \"" + profileName +
                      "\" could not be saved: " + BoxText(saved.error(), window.settings.WorkDir));
    return false;
  }
  window.profileLog.Write("Saved Profile: " + profileName, true);
  SetProfileDirty(window, false);
  BuildProfileStrip(window);
  return true;
}

void OnActiveClicked(MainWindow& window, bool checked) {
  if (!ProfileElement(window.current) || window.state.ReviewMode) {
    window.screen.chkActive.SetChecked(window.state.ProfileActive);
    return;
  }
  window.state.ProfileActive = checked;
  SetProfileDirty(window, true);
}

bool DeleteProfile(MainWindow& window) {
  const std::string path = window.current.ProfileFilePath;
  if (path.empty()) return false;  // no profile was ever opened
  Screen& screen = window.screen;
  if (screen.MsgBox.Ask("Delete profile \"" + BaseNameOf(path) + "\"?", "",
                        PromptButtons::YesNoDefaultNo) != PromptAnswer::Yes) {
    return false;
  }
  const WorkFolderHold held(window);
  if (!held) return false;

  const std::string profileName = BaseNameOf(path);
  if (const Status deleted = DeleteProfileFile(path); !deleted) {
    ReportFailure(window, "Profile not deleted: " + profileName + ": " + deleted.error(),
                  "Profile \"" + profileName + "\" could not be deleted: " +
                      BoxText(deleted.error(), window.settings.WorkDir));
    return false;
  }
  window.profileLog.Write("Deleted Profile: " + profileName, true);
  screen.ImgEdit1.ClearView();
  screen.lvwSettings.Clear();

  // The open document belongs to a file that is gone: saving it would bring
  // the profile back, and its unsaved changes can no longer be asked about.
  LeaveNoProfileOpen(window);

  BuildProfileStrip(window);
  return true;
}

}  // namespace markwise
