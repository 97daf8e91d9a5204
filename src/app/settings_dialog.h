#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/analysis/expected.h"
#include "engine/analysis/ink_threshold.h"
#include "engine/pipeline/operator_feedback.h"
#include "engine/storage/settings.h"

namespace markwise {

// The ranges the dialog offers; values stored outside them are shown clamped.
inline constexpr int kBubbleSizeMin = 6;
inline constexpr int kBubbleSizeMax = 24;
inline constexpr int kThresholdMin = 1;
inline constexpr int kThresholdMax = 100;

// One outline of the bubble-size preview, in the picture's pixels.
struct PreviewCircle {
  double x = 0;
  double y = 0;
  int radius = 0;
  bool operator==(const PreviewCircle&) const = default;
};

// Where the three preview circles sit, fixed from the picture's size at load.
struct PreviewGeometry {
  double centreX = 0;
  double centreY = 0;
  double leftX = 0;
  double rightX = 0;
};

PreviewGeometry PreviewGeometryOf(double pictureWidth, double pictureHeight);

// Radius size - 1 on the left, size in the middle, size + 1 on the right.
std::array<PreviewCircle, 3> PreviewCircles(int size, const PreviewGeometry& geometry);

// The working folder a first start proposes: "Markwise" in the home folder;
// empty when there is no home folder.
std::string ProposedWorkDir();

// The controls of the settings dialog frmSettings, by what they show. Setting
// a control's value from here does not call back into the dialog's handlers.
struct SettingsDialogControls {
  virtual void SetDirInfo(std::string_view text) = 0;     // lblDirInfo
  virtual void SetCircleInfo(std::string_view text) = 0;  // lblCircleInfo

  // txtWorkDir, the working folder's path as the operator typed or browsed it.
  virtual std::string ShownFolder() const = 0;
  virtual void ShowFolder(std::string_view folder) = 0;  // Drive1 follows to its drive

  virtual int BubbleSize() const = 0;  // HScroll1
  virtual void SetBubbleSize(int size) = 0;
  virtual void SetSizeLabel(std::string_view text) = 0;  // lblSize

  virtual double PictureWidth() const = 0;  // Picture1, pixels
  virtual double PictureHeight() const = 0;
  virtual void DrawPreview(const std::array<PreviewCircle, 3>& circles) = 0;  // cleared first

  virtual int Threshold() const = 0;  // HScroll3
  virtual void SetThreshold(int percent) = 0;
  virtual void SetThresholdLabel(std::string_view text) = 0;  // lblThreshold

  // cboThreshold ("Automatic" or "Fixed level") and spnThresholdLevel, the
  // level 1 to 254, open only for a fixed level.
  virtual InkThreshold InkThresholdChoice() const = 0;
  virtual void ShowInkThreshold(InkThreshold threshold) = 0;

  virtual bool ProcessSingleTicked() const = 0;  // chkProcessSingle
  virtual void SetProcessSingleTicked(bool ticked) = 0;
  virtual bool DisplayDuringProcessTicked() const = 0;  // chkDisplayDuringProcess
  virtual void SetDisplayDuringProcessTicked(bool ticked) = 0;

  virtual void CloseDialog() = 0;

  virtual ~SettingsDialogControls() = default;
};

// Who takes a working folder chosen in the dialog: the dialog itself (at
// start-up, before there is a window), or the open window after the dialog has
// closed, since the window has unsaved work to ask about and a folder to let go.
enum class FolderTaking { InDialog, ByWindow };

// True when the two paths name the same folder, however their separators end.
bool SameFolder(std::string_view a, std::string_view b);

// The title of the message boxes about the working folder.
inline constexpr std::string_view kWorkFolderTitle = "Working Directory";

// A working folder chosen in the dialog: made itself when missing (one level,
// its parent must exist), then its sub-folders; the system's reason when not.
Status MakeChosenWorkFolder(std::string_view folder);

// What the settings dialog does with the settings: what it loads into its
// controls and in which order it writes them back. The store is written at
// load already when no working folder is set yet, or no bubble size. The ink
// threshold is written only when the choice differs from what the store
// holds, so that a store without one stays without one.
class SettingsDialog {
 public:
  SettingsDialog(SettingsDialogControls& controls, AppSettings& settings, SettingsStore& store,
                 Prompt& prompt, FolderTaking taking = FolderTaking::InDialog);

  void Load();
  void OnBubbleSizeChanged();  // HScroll1 moved
  void OnThresholdChanged();   // HScroll3 moved
  void OnResetSize();          // "Reset to Default (14)"
  void OnSave();               // "&Save"
  void OnCancel();             // "&Cancel" and Escape

  int CurrentBubbleSize() const { return currentSize_; }

  // With FolderTaking::ByWindow: the other working folder chosen at "&Save",
  // left for the window to take; the store still names the folder in use.
  const std::optional<std::string>& FolderToTake() const { return folderToTake_; }

 private:
  void LoadWorkDir();
  void LoadBubbleSize();
  void LoadThreshold();
  void SaveInkThreshold();
  void SaveWorkDir();
  void DrawPreview();
  void Write(std::string_view name, std::string_view text);

  SettingsDialogControls& controls_;
  AppSettings& settings_;
  SettingsStore& store_;
  Prompt& prompt_;
  FolderTaking taking_;
  std::optional<std::string> folderToTake_;
  PreviewGeometry geometry_;
  int currentSize_ = kDefaultVerariZize;
};

inline constexpr std::string_view kDirInfo =
    "Please select a suitable working folder for your application. "
    "The required sub-folders will be automatically created within the selected working folder.";

inline constexpr std::string_view kCircleInfo =
    "This bubble size is used for Profiling only. "
    "You may choose to vary the bubble size that best fits a profile you wish to create. "
    "You are free to change this for every new profile. "
    "Once a profile is created, the size(s) information here becomes irrelevant since "
    "it is not used during recognition of filled images. "
    "Effectively, this gives you the capability to create profiles with different bubble sizes.";

}  // namespace markwise
