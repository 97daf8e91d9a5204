#include "app/tool_bars.h"

#include <span>
#include <string_view>

namespace markwise {
namespace {

struct ButtonSpec {
  std::string_view key;
  std::string_view toolTip;
  ButtonStyle style;
};

constexpr ButtonSpec kSeparator{"", "", ButtonStyle::Separator};

constexpr ButtonSpec kMainButtons[] = {
    {"New", "Create New Profile", ButtonStyle::Normal},
    {"Save", "Save Current Profile", ButtonStyle::Normal},
    {"Delete", "Delete Current Profile", ButtonStyle::Normal},
    kSeparator,
    {"ZoomToOrig", "Zoom To Original", ButtonStyle::Normal},
    {"ZoomIn", "Zoom In", ButtonStyle::Normal},
    {"ZoomOut", "Zoom Out", ButtonStyle::Normal},
    {"FitPage", "Fit Page", ButtonStyle::Normal},
    {"FitWidth", "Fit Width", ButtonStyle::Normal},
    kSeparator,
    {"Process", "Start OMR recognition process of images from configured directory",
     ButtonStyle::Normal},
    {"Stop", "Stop Process", ButtonStyle::Normal},
    kSeparator,
    {"Review", "Review Processed Forms", ButtonStyle::Check},
    {"Okay", "Reviewed OK", ButtonStyle::Normal},
    {"AcceptForm", "Accept Form (Move to Final Folder)", ButtonStyle::Normal},
    {"RejectForm", "Reject Form (Move to Reject Folder)", ButtonStyle::Normal},
};

constexpr ButtonSpec kEditButtons[] = {
    {"Select", "Select/Move/Modify OMR CheckBox", ButtonStyle::Normal},
    {"AddCircle", "Create New OMR Bubble", ButtonStyle::Normal},
    {"Delete", "Delete OMR CheckBox", ButtonStyle::Normal},
};

using Keys = std::span<const std::string_view>;
constexpr std::string_view kEditTools[] = {"Select", "AddCircle", "Delete"};
constexpr std::string_view kProfileCommands[] = {"Save", "Delete"};
constexpr std::string_view kViewCommands[] = {"ZoomToOrig", "ZoomIn", "ZoomOut", "FitWidth",
                                              "FitPage"};
constexpr std::string_view kRunCommands[] = {"Process", "Stop"};
constexpr std::string_view kFormCommands[] = {"Okay", "AcceptForm", "RejectForm"};
constexpr std::string_view kReviewDisables[] = {"New", "Save", "Delete"};

void EnableButtons(ToolBar& bar, Keys keys, bool enabled) {
  for (std::string_view key : keys) bar.SetButtonEnabled(key, enabled);
}

void ShowButtons(ToolBar& bar, Keys keys, bool visible) {
  for (std::string_view key : keys) bar.SetButtonVisible(key, visible);
}

template <typename Buttons>
void AddButtons(ToolBar& bar, const Buttons& buttons) {
  for (const ButtonSpec& button : buttons) bar.AddButton(button.key, button.toolTip, button.style);
}

}  // namespace

void ToolBars::CreateToolbarButtons() {
  AddButtons(main_, kMainButtons);
  AddButtons(cfg_, kEditButtons);
  ShowButtons(main_, kFormCommands, false);
  DisableProfileCommands();
  DisableEditTools();
  EnableRunCommands();
}

// The bar as a whole follows its buttons: review mode disables the whole bar,
// and a profile created after leaving review must still be editable.
void ToolBars::EnableEditTools() {
  cfg_.SetEnabled(true);
  EnableButtons(cfg_, kEditTools, true);
  cfg_.Repaint();
}

void ToolBars::DisableEditTools() {
  cfg_.SetEnabled(false);
  EnableButtons(cfg_, kEditTools, false);
  cfg_.Repaint();
}

void ToolBars::EnableProfileCommands() {
  EnableButtons(main_, kProfileCommands, true);
  EnableViewCommands();
}

void ToolBars::DisableProfileCommands() {
  EnableButtons(main_, kProfileCommands, false);
  DisableViewCommands();
}

void ToolBars::EnableViewCommands() {
  EnableButtons(main_, kViewCommands, true);
  main_.Repaint();
}

void ToolBars::DisableViewCommands() {
  EnableButtons(main_, kViewCommands, false);
  main_.Repaint();
}

void ToolBars::EnableRunCommands() {
  EnableButtons(main_, kRunCommands, true);
  main_.Repaint();
}

void ToolBars::ShowFormCommands(bool enabled) {
  ShowButtons(main_, kFormCommands, true);
  EnableButtons(main_, kFormCommands, enabled);
  main_.Repaint();
}

void ToolBars::HideFormCommands() {
  ShowButtons(main_, kFormCommands, false);
  main_.Repaint();
}

void ToolBars::ProfileOpened() {
  EnableProfileCommands();
  EnableEditTools();
}

// The "Process" command hides the form commands before the run asks anything.
void ToolBars::RunStarted() {
  HideFormCommands();
  DisableProfileCommands();
  DisableEditTools();
}

// The view commands keep their state: a form opened in review enables them.
void ToolBars::ReviewEntered() {
  HideFormCommands();
  EnableButtons(main_, kReviewDisables, false);
  main_.Repaint();
  DisableEditTools();
}

void ToolBars::FormOpened() {
  EnableViewCommands();
  ShowFormCommands(true);
}

void ToolBars::ReviewLeft() {
  HideFormCommands();
  main_.SetButtonEnabled("New", true);
  main_.Repaint();
}

}  // namespace markwise
