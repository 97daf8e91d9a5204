#pragma once

#include <QDialog>
#include <QString>

#include "app/settings_dialog.h"
#include "engine/storage/settings.h"
#include "gui/message_box_prompt.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace markwise {

class CirclePreview;

// The settings dialog frmSettings ("Configuration Settings"): the working
// folder as an editable path with a Browse button, the bubble size for new
// profiles with its preview, the fill threshold, the ink threshold of grey and
// colour scans and the two processing switches; OK and Cancel at the bottom
// right. What
// is loaded and saved, and in which order, is the app's SettingsDialog; this
// is its window. Load runs when the dialog is made; exec() shows it modally.
class SettingsDialogWidget final : public QDialog, public SettingsDialogControls {
 public:
  SettingsDialogWidget(AppSettings& settings, SettingsStore& store, QWidget* parent = nullptr,
                       FolderTaking taking = FolderTaking::InDialog);
  ~SettingsDialogWidget() override;

  // SettingsDialogControls
  void SetDirInfo(std::string_view text) override;
  void SetCircleInfo(std::string_view text) override;
  std::string ShownFolder() const override;
  void ShowFolder(std::string_view folder) override;
  int BubbleSize() const override;
  void SetBubbleSize(int size) override;
  void SetSizeLabel(std::string_view text) override;
  double PictureWidth() const override;
  double PictureHeight() const override;
  void DrawPreview(const std::array<PreviewCircle, 3>& circles) override;
  int Threshold() const override;
  void SetThreshold(int percent) override;
  void SetThresholdLabel(std::string_view text) override;
  InkThreshold InkThresholdChoice() const override;
  void ShowInkThreshold(InkThreshold threshold) override;
  bool ProcessSingleTicked() const override;
  void SetProcessSingleTicked(bool ticked) override;
  bool DisplayDuringProcessTicked() const override;
  void SetDisplayDuringProcessTicked(bool ticked) override;
  void CloseDialog() override;

  // Escape, the close box and "&Cancel".
  void reject() override;

  // True when the dialog closed with OK and its folder was taken.
  bool Saved() const { return saved_; }
  // Another working folder chosen with OK, for the window to take.
  const std::optional<std::string>& FolderToTake() const { return logic_.FolderToTake(); }

  QLineEdit& txtWorkDir() const { return *txtWorkDir_; }
  QPushButton& cmdBrowse() const { return *cmdBrowse_; }
  QLabel& lblDirInfo() const { return *lblDirInfo_; }
  CirclePreview& Picture1() const { return *picture1_; }
  QLabel& lblSize() const { return *lblSize_; }
  QSpinBox& HScroll1() const { return *hScroll1_; }
  QPushButton& cmdReset() const { return *cmdReset_; }
  QLabel& lblCircleInfo() const { return *lblCircleInfo_; }
  QLabel& lblThreshold() const { return *lblThreshold_; }
  QSpinBox& HScroll3() const { return *hScroll3_; }
  QLabel& Label3() const { return *label3_; }
  QComboBox& cboThreshold() const { return *cboThreshold_; }
  QSpinBox& spnThresholdLevel() const { return *spnThresholdLevel_; }
  QCheckBox& chkProcessSingle() const { return *chkProcessSingle_; }
  QCheckBox& chkDisplayDuringProcess() const { return *chkDisplayDuringProcess_; }
  QPushButton& cmdOK() const { return *cmdOK_; }
  QPushButton& cmdCancel() const { return *cmdCancel_; }

 private:
  QGroupBox* BuildWorkingPath();
  QGroupBox* BuildBubbleSize();
  QGroupBox* BuildProcessing();
  QLayout* BuildInkThreshold(QWidget* frame);
  void Browse();
  void SetTabOrder();

  MessageBoxPrompt prompt_{this};
  QLineEdit* txtWorkDir_ = nullptr;
  QPushButton* cmdBrowse_ = nullptr;
  QLabel* lblDirInfo_ = nullptr;
  CirclePreview* picture1_ = nullptr;
  QLabel* lblSize_ = nullptr;
  QSpinBox* hScroll1_ = nullptr;
  QPushButton* cmdReset_ = nullptr;
  QLabel* lblCircleInfo_ = nullptr;
  QLabel* lblThreshold_ = nullptr;
  QSpinBox* hScroll3_ = nullptr;
  QLabel* label3_ = nullptr;
  QComboBox* cboThreshold_ = nullptr;
  QSpinBox* spnThresholdLevel_ = nullptr;
  QLabel* lblInkInfo_ = nullptr;
  QCheckBox* chkProcessSingle_ = nullptr;
  QCheckBox* chkDisplayDuringProcess_ = nullptr;
  QPushButton* cmdOK_ = nullptr;
  QPushButton* cmdCancel_ = nullptr;
  bool saved_ = false;
  SettingsDialog logic_;
};

}  // namespace markwise
