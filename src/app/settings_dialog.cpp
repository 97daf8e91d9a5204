#include "app/settings_dialog.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/storage/work_folders.h"

namespace markwise {

PreviewGeometry PreviewGeometryOf(double pictureWidth, double pictureHeight) {
  return {pictureWidth / 2, pictureHeight / 2, pictureWidth / 5, pictureWidth * 4 / 5};
}

std::array<PreviewCircle, 3> PreviewCircles(int size, const PreviewGeometry& geometry) {
  return {PreviewCircle{geometry.leftX, geometry.centreY, size - 1},
          PreviewCircle{geometry.centreX, geometry.centreY, size},
          PreviewCircle{geometry.rightX, geometry.centreY, size + 1}};
}

std::string ProposedWorkDir() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return {};
  std::string folder = home;
  if (!folder.ends_with('/')) folder += '/';
  return folder + "Markwise";
}

bool SameFolder(std::string_view a, std::string_view b) {
  const auto trimmed = [](std::string_view path) {
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    return path;
  };
  return trimmed(a) == trimmed(b);
}

Status MakeChosenWorkFolder(std::string_view folder) {
  namespace fs = std::filesystem;
  if (folder.empty()) return Status::Failure("No working folder is set.");
  std::error_code error;
  // A name typed into the path field is a folder the operator wants made.
  if (!fs::is_directory(fs::path(folder), error)) {
    error.clear();
    if (!fs::create_directory(fs::path(folder), error) || error) {
      if (!error) error = std::make_error_code(std::errc::file_exists);
      return Status::Failure(error.message());
    }
  }
  return MakeWorkFolders(folder);
}

SettingsDialog::SettingsDialog(SettingsDialogControls& controls, AppSettings& settings,
                               SettingsStore& store, Prompt& prompt, FolderTaking taking)
    : controls_(controls), settings_(settings), store_(store), prompt_(prompt), taking_(taking) {}

void SettingsDialog::Load() {
  controls_.SetDirInfo(kDirInfo);
  controls_.SetCircleInfo(kCircleInfo);
  LoadWorkDir();
  LoadBubbleSize();
  LoadThreshold();
  controls_.ShowInkThreshold(settings_.Threshold);
  controls_.SetProcessSingleTicked(settings_.ProcessSingle);
  controls_.SetDisplayDuringProcessTicked(settings_.DisplayDuringProcess);
  geometry_ = PreviewGeometryOf(controls_.PictureWidth(), controls_.PictureHeight());
  DrawPreview();
}

// A first start proposes a folder of its own in the home folder; nothing is
// stored or made before the operator says OK.
void SettingsDialog::LoadWorkDir() {
  if (settings_.WorkDir.empty()) {
    controls_.ShowFolder(ProposedWorkDir());
    return;
  }
  std::string stored = store_.ReadSetting(kSettingsSection, "WorkDir");
  // A store that refused the write still leaves the folder known in memory.
  if (stored.empty()) stored = settings_.WorkDir;
  controls_.ShowFolder(stored);
}

void SettingsDialog::LoadBubbleSize() {
  const std::int16_t stored = SettingNumber(store_.ReadSetting(kSettingsSection, "VerariZize"));
  if (stored == 0) {
    controls_.SetBubbleSize(kDefaultVerariZize);
    Write("VerariZize", std::to_string(kDefaultVerariZize));
    return;
  }
  controls_.SetBubbleSize(std::clamp<int>(stored, kBubbleSizeMin, kBubbleSizeMax));
}

// The stored threshold replaces the one in memory, even if the dialog is then
// cancelled. An unreadable one (0) would count every bubble as filled, so the
// value in memory stays then.
void SettingsDialog::LoadThreshold() {
  const std::int16_t stored = SettingNumber(store_.ReadSetting(kSettingsSection, "FillThreshold"));
  if (stored != 0) settings_.FillThreshold = stored;
  const int shown = std::clamp<int>(settings_.FillThreshold, kThresholdMin, kThresholdMax);
  controls_.SetThreshold(shown);
  controls_.SetThresholdLabel(std::to_string(shown));
}

void SettingsDialog::DrawPreview() {
  currentSize_ = controls_.BubbleSize();
  controls_.SetSizeLabel(std::to_string(currentSize_ - 1) + " - " +
                         std::to_string(currentSize_ + 1));
  controls_.DrawPreview(PreviewCircles(currentSize_, geometry_));
}

void SettingsDialog::OnBubbleSizeChanged() {
  DrawPreview();
}

void SettingsDialog::OnThresholdChanged() {
  controls_.SetThresholdLabel(std::to_string(controls_.Threshold()));
}

void SettingsDialog::OnResetSize() {
  controls_.SetBubbleSize(kDefaultVerariZize);
  DrawPreview();
}

void SettingsDialog::OnSave() {
  settings_.VerariZize = static_cast<std::int16_t>(currentSize_);
  Write("VerariZize", std::to_string(currentSize_));
  const int threshold = controls_.Threshold();
  settings_.FillThreshold = static_cast<std::int16_t>(threshold);
  Write("FillThreshold", std::to_string(threshold));
  SaveInkThreshold();
  settings_.ProcessSingle = controls_.ProcessSingleTicked();
  Write("ProcessSingle", settings_.ProcessSingle ? "1" : "0");
  settings_.DisplayDuringProcess = controls_.DisplayDuringProcessTicked();
  Write("DisplayDuringProcess", settings_.DisplayDuringProcess ? "1" : "0");
  SaveWorkDir();
  controls_.CloseDialog();
}

// Another folder chosen from the open window is left for the window, which
// first asks about unsaved work. Otherwise a folder whose sub-folders cannot
// be made is not taken; the message box tells the operator why, and the
// previous folder is written back.
void SettingsDialog::SaveWorkDir() {
  folderToTake_.reset();
  const std::string chosen = controls_.ShownFolder();
  if (taking_ == FolderTaking::ByWindow && !chosen.empty() && !settings_.WorkDir.empty() &&
      !SameFolder(chosen, settings_.WorkDir)) {
    folderToTake_ = chosen;
    return;
  }
  if (!chosen.empty()) {
    if (const Status made = MakeChosenWorkFolder(chosen); made) {
      settings_.WorkDir = chosen;
    } else {
      prompt_.Ask(made.error(), kWorkFolderTitle, PromptButtons::Ok);
    }
  }
  if (!settings_.WorkDir.empty()) Write("WorkDir", settings_.WorkDir);
}

// A store that holds nothing, or nothing readable, means automatic: keeping
// automatic writes nothing.
void SettingsDialog::SaveInkThreshold() {
  settings_.Threshold = controls_.InkThresholdChoice();
  const InkThreshold stored = ParseInkThreshold(store_.ReadSetting(kSettingsSection, "Threshold"))
                                  .value_or(InkThreshold::Auto());
  if (settings_.Threshold != stored) Write("Threshold", InkThresholdText(settings_.Threshold));
}

void SettingsDialog::OnCancel() {
  controls_.CloseDialog();
}

// Failed writes are not reported: the values hold in memory all the same.
void SettingsDialog::Write(std::string_view name, std::string_view text) {
  store_.WriteSetting(kSettingsSection, name, text);
}

}  // namespace markwise
