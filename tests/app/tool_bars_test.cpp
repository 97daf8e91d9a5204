/*
 * Tests ToolBars, which builds the main toolbar and the bubble edit bar on a fake screen and
 * switches their buttons for each window event. Button creation is checked by key, tooltip and
 * style, in order. Each enable or disable routine runs after creation with the screen's transcript
 * cleared, and its recorded lines must hold its switches and end with a repaint. A state table
 * then checks each group of buttons after each event, starting once from a screen with everything
 * on and once from one with everything off. A group the event must leave alone is therefore seen
 * to keep either state.
 */
#include "app/tool_bars.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/fakes/fake_screen.h"

namespace markwise {
namespace {

using fakes::FakeButton;
using fakes::FakeScreen;
using fakes::FakeToolBar;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

// Button keys of each group, shared by the routine cases and the state table.
const std::vector<std::string> kViewCommands = {"ZoomToOrig", "ZoomIn", "ZoomOut", "FitPage",
                                                "FitWidth"};
const std::vector<std::string> kEditTools = {"Select", "AddCircle", "Delete"};
const std::vector<std::string> kFormCommands = {"Okay", "AcceptForm", "RejectForm"};

// Only the properties the order tests compare, so ElementsAre can match them.
struct Button {
  std::string key;
  std::string toolTip;
  ButtonStyle style;
};

std::vector<Button> ButtonsOf(const FakeToolBar& bar) {
  std::vector<Button> buttons;
  for (const FakeButton& button : bar.buttons) {
    buttons.push_back({button.key, button.toolTip, button.style});
  }
  return buttons;
}

// Matches a Button on all three fields.
MATCHER_P3(IsButton, key, toolTip, style, "") {
  return arg.key == key && arg.toolTip == toolTip && arg.style == style;
}
// A separator has neither key nor tooltip.
auto Separator() {
  return IsButton("", "", ButtonStyle::Separator);
}

TEST(CreateToolbarButtons, MainToolbarHoldsItsButtonsInOrder) {
  FakeScreen screen;
  ToolBars(screen.MainToolbar, screen.CfgToolBar).CreateToolbarButtons();
  const ButtonStyle normal = ButtonStyle::Normal;
  EXPECT_THAT(
      ButtonsOf(screen.MainToolbar),
      ElementsAre(
          IsButton("New", "Create New Profile", normal),
          IsButton("Save", "Save Current Profile", normal),
          IsButton("Delete", "Delete Current Profile", normal), Separator(),
          IsButton("ZoomToOrig", "Zoom To Original", normal), IsButton("ZoomIn", "Zoom In", normal),
          IsButton("ZoomOut", "Zoom Out", normal), IsButton("FitPage", "Fit Page", normal),
          IsButton("FitWidth", "Fit Width", normal), Separator(),
          IsButton("Process", "Start OMR recognition process of images from configured directory",
                   normal),
          IsButton("Stop", "Stop Process", normal), Separator(),
          IsButton("Review", "Review Processed Forms", ButtonStyle::Check),
          IsButton("Okay", "Reviewed OK", normal),
          IsButton("AcceptForm", "Accept Form (Move to Final Folder)", normal),
          IsButton("RejectForm", "Reject Form (Move to Reject Folder)", normal)));
  // The review finds the "Review" button by its place as well.
  EXPECT_EQ(screen.MainToolbar.ButtonKey(14), "Review");
}

TEST(CreateToolbarButtons, BubbleEditBarHoldsItsButtonsInOrder) {
  FakeScreen screen;
  ToolBars(screen.MainToolbar, screen.CfgToolBar).CreateToolbarButtons();
  EXPECT_THAT(
      ButtonsOf(screen.CfgToolBar),
      ElementsAre(IsButton("Select", "Select/Move/Modify OMR CheckBox", ButtonStyle::Normal),
                  IsButton("AddCircle", "Create New OMR Bubble", ButtonStyle::Normal),
                  IsButton("Delete", "Delete OMR CheckBox", ButtonStyle::Normal)));
}

TEST(CreateToolbarButtons, ReviewStaysPressedUntilClickedAgain) {
  FakeScreen screen;
  ToolBars(screen.MainToolbar, screen.CfgToolBar).CreateToolbarButtons();
  // Review is the only Check-style button; each click flips whether it stays pressed.
  EXPECT_FALSE(screen.MainToolbar.ButtonPressed("Review"));
  ASSERT_TRUE(screen.MainToolbar.Click("Review"));
  EXPECT_TRUE(screen.MainToolbar.ButtonPressed("Review"));
  ASSERT_TRUE(screen.MainToolbar.Click("Review"));
  EXPECT_FALSE(screen.MainToolbar.ButtonPressed("Review"));
}

// Each routine switches exactly its buttons, then repaints the bar it changed.
struct RoutineCase {
  const char* name;
  // The ToolBars member to run, called through .* in the test.
  void (ToolBars::*routine)();
  std::vector<std::string> lines;  // the switches, in any order
  const char* repaint;             // the last line
};

// Builds the transcript lines a routine should leave, such as MainToolbar[Save].Enabled=true, one
// for each key.
std::vector<std::string> Switches(const char* bar, const std::vector<std::string>& keys, bool on) {
  std::vector<std::string> lines;
  for (const std::string& key : keys) {
    lines.push_back(std::string(bar) + "[" + key + "].Enabled=" + (on ? "true" : "false"));
  }
  return lines;
}

// Appends b to a copy of a.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Gives the test output the case's name instead of its bytes.
void PrintTo(const RoutineCase& c, std::ostream* out) {
  *out << c.name;
}

class ButtonStateRoutine : public ::testing::TestWithParam<RoutineCase> {};

TEST_P(ButtonStateRoutine, SwitchesItsButtonsThenRepaints) {
  FakeScreen screen;
  ToolBars bars(screen.MainToolbar, screen.CfgToolBar);
  bars.CreateToolbarButtons();
  // Clearing after creation keeps only what the routine itself records.
  screen.transcript.Clear();

  (bars.*GetParam().routine)();

  std::vector<std::string> lines = screen.transcript.Lines();
  ASSERT_FALSE(lines.empty());
  // The repaint must come after every switch.
  EXPECT_EQ(lines.back(), GetParam().repaint);
  // With the repaint lines removed, the switches are compared as a set, since their order is free.
  std::erase_if(lines, [](const std::string& line) { return line.ends_with(".Repaint"); });
  EXPECT_THAT(lines, UnorderedElementsAreArray(GetParam().lines)) << screen.transcript.Text();
}

// The edit tool routines also switch the bar itself; the profile routines switch Save and Delete
// together with the view commands.
INSTANTIATE_TEST_SUITE_P(
    Routines, ButtonStateRoutine,
    ::testing::Values(
        RoutineCase{"EnableEditTools", &ToolBars::EnableEditTools,
                    Join({"CfgToolBar.Enabled=true"}, Switches("CfgToolBar", kEditTools, true)),
                    "CfgToolBar.Repaint"},
        RoutineCase{"DisableEditTools", &ToolBars::DisableEditTools,
                    Join({"CfgToolBar.Enabled=false"}, Switches("CfgToolBar", kEditTools, false)),
                    "CfgToolBar.Repaint"},
        RoutineCase{"EnableProfileCommands", &ToolBars::EnableProfileCommands,
                    Join(Switches("MainToolbar", {"Save", "Delete"}, true),
                         Switches("MainToolbar", kViewCommands, true)),
                    "MainToolbar.Repaint"},
        RoutineCase{"DisableProfileCommands", &ToolBars::DisableProfileCommands,
                    Join(Switches("MainToolbar", {"Save", "Delete"}, false),
                         Switches("MainToolbar", kViewCommands, false)),
                    "MainToolbar.Repaint"},
        RoutineCase{"EnableViewCommands", &ToolBars::EnableViewCommands,
                    Switches("MainToolbar", kViewCommands, true), "MainToolbar.Repaint"},
        RoutineCase{"DisableViewCommands", &ToolBars::DisableViewCommands,
                    Switches("MainToolbar", kViewCommands, false), "MainToolbar.Repaint"},
        RoutineCase{"EnableRunCommands", &ToolBars::EnableRunCommands,
                    Switches("MainToolbar", {"Process", "Stop"}, true), "MainToolbar.Repaint"}),
    [](const auto& test) { return std::string(test.param.name); });

// Button states by window event. Same: the event leaves the group as it was,
// which is checked from a window with everything on and from one with everything off.
enum class Want { On, Off, Same };

// One row of the state table: the event to call and the wanted state of each button group.
struct EventCase {
  const char* name;
  void (ToolBars::*event)();
  Want newProfile;
  Want saveDelete;
  Want viewCommands;
  Want runCommands;
  Want editTools;
  Want formCommands;  // On: shown (and usable), Off: hidden
};

// Puts every button, the form commands' visibility and the edit bar itself in one state, so that
// Same can be told apart from On or Off.
void SetEverything(FakeScreen& screen, bool on) {
  for (FakeButton& button : screen.MainToolbar.buttons) button.enabled = on;
  for (const std::string& key : kFormCommands) screen.MainToolbar.SetButtonVisible(key, on);
  for (FakeButton& button : screen.CfgToolBar.buttons) button.enabled = on;
  screen.CfgToolBar.enabled = on;
}

void ExpectGroup(const FakeToolBar& bar, const std::vector<std::string>& keys, Want want,
                 bool before, const char* group) {
  // Same means each button keeps the state SetEverything gave it.
  if (want == Want::Same) {
    for (const std::string& key : keys) EXPECT_EQ(bar.Button(key).enabled, before) << key;
    return;
  }
  const bool on = want == Want::On;
  for (const std::string& key : keys) EXPECT_EQ(bar.Button(key).enabled, on) << key;
  // On also needs the button to be usable on the fake screen, not only enabled.
  if (on) {
    for (const std::string& key : keys) EXPECT_TRUE(bar.Usable(key)) << group << ": " << key;
  }
}

void ExpectFormCommands(const FakeToolBar& bar, Want want, bool before) {
  // Form commands are checked by visibility rather than by their enabled state.
  const bool shown = want == Want::Same ? before : want == Want::On;
  for (const std::string& key : kFormCommands) {
    EXPECT_EQ(bar.Button(key).visible, shown) << key;
    if (want == Want::On) {
      EXPECT_TRUE(bar.Usable(key)) << key;
    }
  }
}

void PrintTo(const EventCase& c, std::ostream* out) {
  *out << c.name;
}

class ButtonsAfterEvent : public ::testing::TestWithParam<EventCase> {};

TEST_P(ButtonsAfterEvent, FollowTheStateTable) {
  const EventCase& event = GetParam();
  // Set-up is the event itself, so it runs on a fresh screen and, with no earlier state to keep,
  // is checked only once.
  const bool setUp = event.event == &ToolBars::CreateToolbarButtons;
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before ? "from everything on" : "from everything off");
    FakeScreen screen;
    ToolBars bars(screen.MainToolbar, screen.CfgToolBar);
    if (!setUp) {
      bars.CreateToolbarButtons();
      SetEverything(screen, before);
    }

    (bars.*event.event)();

    ExpectGroup(screen.MainToolbar, {"New"}, event.newProfile, before, "New");
    ExpectGroup(screen.MainToolbar, {"Save", "Delete"}, event.saveDelete, before, "profile");
    ExpectGroup(screen.MainToolbar, kViewCommands, event.viewCommands, before, "view");
    ExpectGroup(screen.MainToolbar, {"Process", "Stop"}, event.runCommands, before, "run");
    ExpectGroup(screen.CfgToolBar, kEditTools, event.editTools, before, "edit");
    // When the event sets the edit tools, the edit bar's own enabled state must follow them.
    if (event.editTools != Want::Same) {
      EXPECT_EQ(screen.CfgToolBar.enabled, event.editTools == Want::On);
    }
    ExpectFormCommands(screen.MainToolbar, event.formCommands, before);
    // The set-up row has no Same, so a second pass would add nothing.
    if (setUp) break;
  }
}

// Columns in order: New, Save and Delete, view, Process and Stop, edit tools, form commands;
// RunStarts, for one, turns off Save, Delete, view and edit, hides the form commands, and leaves
// New and the run buttons as they were.
INSTANTIATE_TEST_SUITE_P(StateTable, ButtonsAfterEvent,
                         ::testing::Values(
                             //        event                                        New Save,Delete
                             //        view       Process    edit       Okay...
                             EventCase{"WindowSetUp", &ToolBars::CreateToolbarButtons, Want::On,
                                       Want::Off, Want::Off, Want::On, Want::Off, Want::Off},
                             EventCase{"ProfileChosen", &ToolBars::ProfileOpened, Want::Same,
                                       Want::On, Want::On, Want::Same, Want::On, Want::Same},
                             EventCase{"RunStarts", &ToolBars::RunStarted, Want::Same, Want::Off,
                                       Want::Off, Want::Same, Want::Off, Want::Off},
                             EventCase{"ReviewEntered", &ToolBars::ReviewEntered, Want::Off,
                                       Want::Off, Want::Same, Want::Same, Want::Off, Want::Off},
                             EventCase{"FormOpened", &ToolBars::FormOpened, Want::Same, Want::Same,
                                       Want::On, Want::Same, Want::Same, Want::On},
                             EventCase{"ReviewLeft", &ToolBars::ReviewLeft, Want::On, Want::Same,
                                       Want::Same, Want::Same, Want::Same, Want::Off}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ButtonsAfterEvent, AProfileCreatedAfterReviewCanBeEdited) {
  FakeScreen screen;
  ToolBars bars(screen.MainToolbar, screen.CfgToolBar);
  bars.CreateToolbarButtons();
  bars.ReviewEntered();
  bars.ReviewLeft();
  bars.ProfileOpened();
  // Review turned the edit tools off and leaving review keeps them that way; opening a profile
  // afterwards must still make them usable.
  for (const std::string& key : kEditTools) EXPECT_TRUE(screen.CfgToolBar.Usable(key)) << key;
}

TEST(ButtonsAfterEvent, AFormStillOpeningShowsItsCommandsDisabled) {
  FakeScreen screen;
  ToolBars bars(screen.MainToolbar, screen.CfgToolBar);
  bars.CreateToolbarButtons();
  // A false argument is expected to show the form commands without making them usable.
  bars.ShowFormCommands(false);
  for (const std::string& key : kFormCommands) {
    EXPECT_TRUE(screen.MainToolbar.Button(key).visible) << key;
    EXPECT_FALSE(screen.MainToolbar.Usable(key)) << key;
  }
}

}  // namespace
}  // namespace markwise
