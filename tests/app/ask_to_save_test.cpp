/*
 * Tests AskToSave, which asks once whether to save a profile's or a form's unsaved work and then
 * goes on or stops, according to the answer and the save's result. A table of cases checks each
 * answer for each kind of work against the prompt's text, the number of saves and the dirty flag
 * afterwards. The other kind's flag must stay set throughout. Further cases check that clean work
 * passes without a prompt, that a failed save stops the command, and that a successful save leaves
 * the work clean.
 */
#include "app/ask_to_save.h"

#include <gtest/gtest.h>

#include <string>

#include "app/fakes/fake_prompt.h"

namespace markwise {
namespace {

using fakes::FakePrompt;

// Both kinds start dirty, so every test can check that the kind it does not ask about stays set.
// The tests expect the profile path to appear as "Survey A", without folder or extension.
WindowState BothDirty() {
  WindowState state;
  state.ProfileDirty = true;
  state.FormDirty = true;
  state.ProfileFilePath = "/home/op/OMR/Profiles/Survey A.bsp";
  state.ReviewFileName = "page7.xml";
  return state;
}

// Returns a reference so a test can clear or read the flag of the kind it tests.
bool& DirtyFlag(WindowState& state, UnsavedWork work) {
  return work == UnsavedWork::Profile ? state.ProfileDirty : state.FormDirty;
}

// The flag of the kind not asked about, which AskToSave must leave set.
bool& OtherFlag(WindowState& state, UnsavedWork work) {
  return work == UnsavedWork::Profile ? state.FormDirty : state.ProfileDirty;
}

// goesOn is AskToSave's expected result, saved says whether the save ran exactly once, and
// dirtyAfter is that kind's flag after the call.
struct AnswerCase {
  const char* name;
  UnsavedWork work;
  PromptAnswer answer;
  bool goesOn;
  bool saved;
  bool dirtyAfter;
};

// Lets gtest print a failing case by its name.
void PrintTo(const AnswerCase& c, std::ostream* out) {
  *out << c.name;
}

class AskToSaveAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AskToSaveAnswer, AsksOnceAndActsOnTheAnswer) {
  const AnswerCase& c = GetParam();
  WindowState state = BothDirty();
  FakePrompt prompt;
  prompt.Answer(c.answer);
  int saves = 0;
  // A save that succeeds clears the flag itself, as the real saves do.
  const auto save = [&] {
    ++saves;
    DirtyFlag(state, c.work) = false;
    return true;
  };

  // The save lambda counts its calls and clears the flag, so saves and the flag show which path
  // AskToSave took.
  EXPECT_EQ(AskToSave(c.work, state, prompt, save), c.goesOn);

  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(prompt.asked[0].text, c.work == UnsavedWork::Profile
                                      ? "Save changes to Profile \"Survey A\"?"
                                      : "Save changes to Form \"page7.xml\"?");
  EXPECT_EQ(prompt.asked[0].title, "");
  EXPECT_EQ(prompt.asked[0].buttons, PromptButtons::YesNoCancel);
  EXPECT_EQ(saves, c.saved ? 1 : 0);
  EXPECT_EQ(DirtyFlag(state, c.work), c.dirtyAfter);
  EXPECT_TRUE(OtherFlag(state, c.work)) << "the other kind of work is not touched";
}

// With No, nothing is saved yet the flag still ends false: AskToSave itself clears the flag when
// the operator declines. Only Cancel stops the command and keeps the work dirty.
INSTANTIATE_TEST_SUITE_P(
    Answers, AskToSaveAnswer,
    ::testing::Values(
        //         name             work                  answer              goesOn saved  dirty
        AnswerCase{"ProfileYes", UnsavedWork::Profile, PromptAnswer::Yes, true, true, false},
        AnswerCase{"ProfileNo", UnsavedWork::Profile, PromptAnswer::No, true, false, false},
        AnswerCase{"ProfileCancel", UnsavedWork::Profile, PromptAnswer::Cancel, false, false, true},
        AnswerCase{"FormYes", UnsavedWork::Form, PromptAnswer::Yes, true, true, false},
        AnswerCase{"FormNo", UnsavedWork::Form, PromptAnswer::No, true, false, false},
        AnswerCase{"FormCancel", UnsavedWork::Form, PromptAnswer::Cancel, false, false, true}),
    [](const auto& test) { return std::string(test.param.name); });

class AskToSaveWork : public ::testing::TestWithParam<UnsavedWork> {};

TEST_P(AskToSaveWork, WithoutChangesGoesOnWithoutAsking) {
  WindowState state = BothDirty();
  DirtyFlag(state, GetParam()) = false;
  FakePrompt prompt;
  bool saved = false;
  // The lambda records that it ran and returns true, so a call would show as saved being set.
  EXPECT_TRUE(AskToSave(GetParam(), state, prompt, [&] { return saved = true; }));
  EXPECT_TRUE(prompt.asked.empty());
  EXPECT_FALSE(saved);
}

// Going on after a failed save would close the window or move the form with
// the changes lost; the command stops instead and the changes stay unsaved.
TEST_P(AskToSaveWork, AFailedSaveStopsTheCommand) {
  WindowState state = BothDirty();
  FakePrompt prompt;
  prompt.Answer(PromptAnswer::Yes);
  // The failing save leaves the flag set, and AskToSave must neither clear it nor go on.
  EXPECT_FALSE(AskToSave(GetParam(), state, prompt, [] { return false; }));
  EXPECT_TRUE(DirtyFlag(state, GetParam()));
}

// The save may leave the flag to the caller; a save that reports success counts.
TEST_P(AskToSaveWork, ASuccessfulSaveLeavesTheWorkClean) {
  WindowState state = BothDirty();
  FakePrompt prompt;
  prompt.Answer(PromptAnswer::Yes);
  // This save does not clear the flag, so AskToSave must clear it after a reported success.
  EXPECT_TRUE(AskToSave(GetParam(), state, prompt, [] { return true; }));
  EXPECT_FALSE(DirtyFlag(state, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, AskToSaveWork,
                         ::testing::Values(UnsavedWork::Profile, UnsavedWork::Form),
                         [](const auto& test) {
                           // Names the two instantiations "Profile" and "Form" in the test output.
                           return std::string(test.param == UnsavedWork::Profile ? "Profile"
                                                                                 : "Form");
                         });

}  // namespace
}  // namespace markwise
