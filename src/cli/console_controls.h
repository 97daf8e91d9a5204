#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/screen.h"
#include "cli/console_screen.h"
#include "cli/memory_controls.h"

namespace markwise::cli {

// The window's controls for a program without a window. They keep the state
// the app layer sets and reads back, and show nothing, except the page view,
// which can tell on stderr what it would have drawn.

class ConsoleToolBar final : public ToolBar {
 public:
  void AddButton(std::string_view key, std::string_view toolTip, ButtonStyle style) override;
  int ButtonCount() const override { return static_cast<int>(buttons_.size()); }
  std::string ButtonKey(int position) const override;
  bool ButtonEnabled(std::string_view key) const override;
  void SetButtonEnabled(std::string_view key, bool enabled) override;
  bool ButtonVisible(std::string_view key) const override;
  void SetButtonVisible(std::string_view key, bool visible) override;
  bool ButtonPressed(std::string_view key) const override;
  void SetButtonPressed(std::string_view key, bool pressed) override;
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  void Repaint() override {}

 private:
  struct Button {
    std::string key;
    bool enabled = true, visible = true, pressed = false;
  };
  Button* Find(std::string_view key);
  const Button* Find(std::string_view key) const;
  std::vector<Button> buttons_;
  bool enabled_ = true;
};

class ConsoleCheckBox final : public CheckBox {
 public:
  bool Checked() const override { return checked_; }
  void SetChecked(bool checked) override { checked_ = checked; }
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  bool Visible() const override { return visible_; }
  void SetVisible(bool visible) override { visible_ = visible; }

 private:
  bool checked_ = false, enabled_ = false, visible_ = false;
};

// No strip of thumbnails on a terminal.
class ConsoleThumbnailStrip final : public ThumbnailStrip {
 public:
  void StripFile(std::string_view) override {}
  void ThumbCaption(std::string_view) override {}
  void ClearThumbSelection() override {}
  void ThumbSelected(int) override {}
  int ThumbCount() const override { return 0; }
  void SetToolTip(std::string_view) override {}
  bool Visible() const override { return false; }
  void SetVisible(bool) override {}
};

// A page view without a picture. With `report` set, each page's marks are
// summed up on the console when the view is fitted after drawing them.
class ConsolePageView final : public PageView {
 public:
  ConsolePageView(ConsoleStatusBar& status, bool report) : status_(status), report_(report) {}
  void ShowFile(std::string_view path) override;
  void ShowPage(const BilevelImage&) override { ShowFile(""); }
  void Render() override {}
  std::string ShownFile() const override { return shown_; }
  void ClearView() override;
  int ImageHeight() const override { return 0; }
  int ShownWidth() const override { return 0; }
  double Zoom() const override { return zoom_; }
  void SetZoom(double percent) override { zoom_ = percent; }
  void FitTo(FitMode mode) override;
  int ScrollX() const override { return 0; }
  int ScrollY() const override { return 0; }
  void SelectTool(MarkTool tool) override { tool_ = tool; }
  void StartGroup(std::string_view) override {}
  void UseGroup(std::string_view) override {}
  void SelectGroup(std::string_view) override {}
  void DeleteGroup(std::string_view) override {}
  void DeleteSelectedMarks() override {}
  void DrawMark(int, int, int, int) override;

 private:
  ConsoleStatusBar& status_;
  bool report_;
  std::string shown_;
  double zoom_ = 100;
  MarkTool tool_ = MarkTool::Select;
  int marks_ = 0, filled_ = 0;
};

// Nobody is there to choose a file.
class ConsoleFileDialogs final : public FileDialogs {
 public:
  std::optional<std::string> SaveFile(const FileDialogOptions&) override { return std::nullopt; }
  std::optional<std::string> OpenFile(const FileDialogOptions&) override { return std::nullopt; }
};

// A terminal has no event queue: Ctrl-C reaches the program as a signal.
class ConsoleEventPump final : public EventPump {
 public:
  void ProcessPendingEvents() override {}
};

// Every control of the main window, ready to be handed to a MainWindow.
struct ConsoleScreen {
  ConsoleScreen(ConsoleStatusBar& status, ConsoleProgressBar& progress, ConsolePrompt& prompt,
                bool reportMarks);
  ConsoleScreen(const ConsoleScreen&) = delete;
  ConsoleScreen& operator=(const ConsoleScreen&) = delete;

  ConsoleToolBar mainToolbar, cfgToolBar;
  ConsoleCheckBox active;
  MemoryComboBox profiles;
  ConsoleThumbnailStrip thumbnails;
  MemoryKeyedList reviewList{{"Image Name", "Cnf"}};
  MemoryKeyedList bubbleList{{"OMR Name"}};
  ConsolePageView view;
  ConsoleFileDialogs dialogs;
  ConsoleEventPump events;
  Screen screen;
};

}  // namespace markwise::cli
