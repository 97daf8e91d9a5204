/*
 * Tests of finishing a form in review: saving it with Okay, accepting it into ProcessFinal,
 * rejecting it into ProcessReject and moving to the next form, plus the cases where a save or a
 * move cannot be done. The fixture reads four forms with profile P, one of them already reviewed,
 * and enters review mode; each test drives window commands and then checks the files on disk, the
 * lists, the status bar, the message box and the process log. The last tests call MoveFormFiles
 * directly on two scratch folders.
 */
#include "app/finish_form.h"
#include "app/main_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/form_commands.h"
#include "app/form_save.h"
#include "app/profile_selector.h"
#include "app/review_fixture.h"
#include "app/review_list.h"
#include "engine/storage/file_moves.h"

namespace markwise {
namespace {

using reviewtest::GridProfile;
using reviewtest::MarksFor;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// Attributes of every element of a result document, in document order.
std::vector<std::string> Attributes(const std::string& text) {
  // Turns a result document into "element.attribute=value" lines, as "OMR.Checked=1", so two
  // versions can be compared attribute by attribute regardless of formatting.
  pugi::xml_document document;
  // A document that does not load fails the test and yields an empty list.
  EXPECT_TRUE(document.load_string(text.c_str()));
  std::vector<std::string> found;
  struct Walker : pugi::xml_tree_walker {
    std::vector<std::string>* out;
    bool for_each(pugi::xml_node& node) override {
      for (pugi::xml_attribute attribute : node.attributes()) {
        out->push_back(std::string(node.name()) + "." + attribute.name() + "=" + attribute.value());
      }
      return true;
    }
  } walker;
  walker.out = &found;
  document.traverse(walker);
  return found;
}

class FinishFormTest : public reviewtest::ReviewTest {
 protected:
  void SetUp() override {
    // Profile P has 10 bubbles and Q has 6, as the later counts of 10 list rows and Count="6"
    // show.
    AddProfile(GridProfile("P", 10, 200));
    AddProfile(GridProfile("Q", 6, 200));
    // Form a has bubbles 1 and 4 marked; only b is reviewed, so ReviewedCount starts at 1. The
    // last argument shows up as the file's Confidence.
    PutForm("a", "P", MarksFor(ProfileAt(0), {1, 4}), /*reviewed=*/false, 81);
    PutForm("b", "P", MarksFor(ProfileAt(0), {2}), /*reviewed=*/true, 77);
    PutForm("c", "P", MarksFor(ProfileAt(0), {}), false, 60);
    PutForm("d", "P", MarksFor(ProfileAt(0), {}), false, 60);
    ClickReview();
  }
  void Toggle(int k) {
    // Rows are keyed "OMR"+k; ToggleMark acts on the selected row.
    fake.lvwSettings.SelectItem("OMR" + std::to_string(k));
    ToggleMark(window);
  }
  pugi::xml_node LoadedRoot(const std::string& path) {
    EXPECT_TRUE(loaded.load_file(path.c_str())) << path;
    return loaded.first_child();
  }
  // A member so the node LoadedRoot returns stays valid after it returns: the document owns its
  // nodes.
  pugi::xml_document loaded;
  // The form stays listed and open with P's 10 rows, and Accept can still be clicked.
  void ExpectStaysOpen(const std::string& key) {
    EXPECT_NE(fake.lvwReview.FindItem(key), 0);
    EXPECT_TRUE(fake.MainToolbar.Usable("AcceptForm"));
    EXPECT_EQ(fake.lvwSettings.ItemCount(), 10);
    EXPECT_EQ(window.state.ReviewFileName, key + ".xml");
  }
};

TEST_F(FinishFormTest, OkaySavesTheTogglesAndTheReviewedFlagOnly) {
  const std::string before = ReadBytes(Out("a.xml"));
  OpenFormForReview(window, "a");
  // a has bubble 1 marked and 7 unmarked, so both toggles change a value.
  Toggle(1);  // 1 -> 0
  Toggle(7);  // 0 -> 1
  OnOkayCommand(window);

  // Before the save, with only Reviewed raised from 0 to 1; anything else that differs must be one
  // of the two toggled marks.
  std::vector<std::string> expected = Attributes(before);
  for (std::string& attribute : expected) {
    if (attribute == "Markwise.Reviewed=0") attribute = "Markwise.Reviewed=1";
  }
  const std::vector<std::string> after = Attributes(ReadBytes(Out("a.xml")));
  ASSERT_EQ(after.size(), expected.size());
  int changed = 0;
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (after[i] == expected[i]) continue;
    ++changed;
    EXPECT_TRUE(after[i].starts_with("OMR.Checked=")) << after[i];
  }
  EXPECT_EQ(changed, 2);
  EXPECT_TRUE(fake.lvwReview.ItemChecked("a"));
  // b was already reviewed, so a makes 2.
  EXPECT_EQ(window.review.ReviewedCount, 2);
  EXPECT_EQ(fake.StatusBar1.Panel("File"), "Reviewed: 2 of 4");
  EXPECT_THAT(ProcessLog(), ElementsAre("Reviewed & Saved [a]"));
  EXPECT_EQ(fake.StatusBar1.Panel("Message"), "Reviewed & Saved [a]");
  EXPECT_FALSE(window.state.FormDirty);

  // Saving again changes nothing more in the count.
  OnOkayCommand(window);
  EXPECT_EQ(window.review.ReviewedCount, 2);
  EXPECT_EQ(fake.StatusBar1.Panel("File"), "Reviewed: 2 of 4");
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 10);
}

TEST_F(FinishFormTest, ASaveThatCannotBeWrittenIsReportedAndTheFormStaysDirty) {
  OpenFormForReview(window, "a");
  Toggle(3);
  const std::string before = ReadBytes(Out("a.xml"));
  // The folder goes away, so nothing can be written there.
  const std::string moved = scratch.File("elsewhere");
  // Moving ProcessOut away makes the write fail; it is moved back before the checks read the file.
  std::filesystem::rename(window.folders.ProcessOut, moved);
  EXPECT_FALSE(SaveReviewedForm(window));
  std::filesystem::rename(moved, window.folders.ProcessOut);

  ASSERT_EQ(fake.MsgBox.asked.size(), 1u);
  EXPECT_THAT(fake.MsgBox.LastText(), HasSubstr("\"a.xml\" could not be saved"));
  EXPECT_THAT(ProcessLog().back(), HasSubstr("[a.xml] could not be saved"));
  EXPECT_TRUE(window.state.FormDirty);
  EXPECT_FALSE(fake.lvwReview.ItemChecked("a"));
  // The count is not raised by a save that failed.
  EXPECT_EQ(window.review.ReviewedCount, 1);
  EXPECT_EQ(ReadBytes(Out("a.xml")), before);
  // A later save starts from the same form and counts it once.
  EXPECT_TRUE(SaveReviewedForm(window));
  EXPECT_EQ(window.review.ReviewedCount, 2);
  EXPECT_THAT(ReadBytes(Out("a.xml")), HasSubstr("Reviewed=\"1\""));
}

TEST_F(FinishFormTest, AcceptingATickedFormMovesBothFilesAndLowersTheCount) {
  const std::string page = ReadBytes(Out("b.tif"));
  const std::string result = ReadBytes(Out("b.xml"));
  OpenFormForReview(window, "b");
  const int place = fake.lvwReview.FindItem("b");
  OnAcceptFormCommand(window);
  // b has no unsaved changes, so accepting asks nothing.
  EXPECT_TRUE(fake.MsgBox.asked.empty());
  EXPECT_EQ(ReadBytes(Final("b.tif")), page);
  EXPECT_EQ(ReadBytes(Final("b.xml")), result);
  EXPECT_FALSE(std::filesystem::exists(Out("b.tif")));
  EXPECT_FALSE(std::filesystem::exists(Out("b.xml")));
  EXPECT_EQ(fake.lvwReview.FindItem("b"), 0);
  // b was the one reviewed form, so leaving the list takes the count from 1 to 0 and the total
  // from 4 to 3.
  EXPECT_EQ(window.review.ReviewedCount, 0);
  EXPECT_EQ(fake.StatusBar1.Panel("File"), "Reviewed: 0 of 3");
  EXPECT_THAT(ProcessLog(), ElementsAre("Form [b.tif] accepted."));
  // The form that took its place opens, ready to be finished.
  const std::string next = fake.lvwReview.ItemKey(std::min(place, fake.lvwReview.ItemCount()));
  EXPECT_EQ(window.state.ReviewFileName, next + ".xml");
  EXPECT_EQ(fake.ImgEdit1.shownFile, Out(next + ".tif"));
  EXPECT_EQ(fake.lvwReview.selectedKey, next);
  EXPECT_TRUE(window.review.Opened);
  EXPECT_TRUE(fake.MainToolbar.Usable("AcceptForm"));
  EXPECT_EQ(fake.StatusBar1.Panel("ElapsedTime"), "Checked:0 of 10");
}

// After the last form in the list nothing opens, and the finished form's
// "Checked" count goes with it.
TEST_F(FinishFormTest, FinishingTheLastFormsLeavesNothingOpen) {
  // Rejecting opens the next form when there is one; when nothing is open the loop opens the form
  // by name first, so each of the four is rejected.
  for (const char* form : {"a", "b", "c", "d"}) {
    if (window.review.Opened) {
      OnRejectFormCommand(window);
    } else {
      OpenFormForReview(window, form);
      OnRejectFormCommand(window);
    }
  }
  EXPECT_EQ(fake.lvwReview.ItemCount(), 0);
  EXPECT_EQ(fake.ImgEdit1.shownFile, "");
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 0);
  EXPECT_FALSE(fake.MainToolbar.Button("Okay").visible);
  EXPECT_FALSE(fake.MainToolbar.Button("AcceptForm").visible);
  EXPECT_FALSE(window.review.session.Loaded());
  EXPECT_EQ(fake.StatusBar1.Panel("ElapsedTime"), "");
}

TEST_F(FinishFormTest, NextFormOpensTheFormBelowTheOpenOne) {
  const std::string first = fake.lvwReview.ItemKey(1);
  const std::string second = fake.lvwReview.ItemKey(2);
  OpenFormForReview(window, first);
  OnMainToolbarButton(window, "NextForm");
  EXPECT_EQ(window.state.ReviewFileName, second + ".xml");
  EXPECT_EQ(fake.lvwReview.selectedKey, second);
}

TEST_F(FinishFormTest, AcceptingWithCorrectionsAsksFirst) {
  OpenFormForReview(window, "a");
  Toggle(0);
  // Toggle 0 makes the form dirty and the accept asks; Cancel leaves the image in ProcessOut and
  // the form dirty.
  fake.MsgBox.Answer(PromptAnswer::Cancel);
  OnAcceptFormCommand(window);
  EXPECT_TRUE(std::filesystem::exists(Out("a.tif")));
  EXPECT_TRUE(window.state.FormDirty);
  fake.MsgBox.Answer(PromptAnswer::Yes);
  OnAcceptFormCommand(window);
  EXPECT_THAT(fake.MsgBox.Texts(),
              ElementsAre("Save changes to Form \"a.xml\"?", "Save changes to Form \"a.xml\"?"));
  EXPECT_THAT(ReadBytes(Final("a.xml")), HasSubstr("Reviewed=\"1\""));
  // Saved first, ticked and counted, then accepted and uncounted again.
  EXPECT_EQ(window.review.ReviewedCount, 1);
  EXPECT_THAT(ProcessLog(), ElementsAre("Reviewed & Saved [a]", "Form [a.tif] accepted."));
}

TEST_F(FinishFormTest, RejectingDropsUnsavedCorrectionsWithoutAsking) {
  const std::string result = ReadBytes(Out("a.xml"));
  OpenFormForReview(window, "a");
  Toggle(4);
  OnRejectFormCommand(window);
  // Rejection does not ask and moves the result file as it was on disk, without the toggle.
  EXPECT_TRUE(fake.MsgBox.asked.empty());
  EXPECT_EQ(ReadBytes(Reject("a.xml")), result);
  EXPECT_TRUE(std::filesystem::exists(Reject("a.tif")));
  EXPECT_EQ(window.review.ReviewedCount, 1);
  EXPECT_EQ(fake.StatusBar1.Panel("File"), "Reviewed: 1 of 3");
  EXPECT_THAT(ProcessLog(), ElementsAre("Form [a.tif] rejected."));
  EXPECT_FALSE(window.state.FormDirty);
  OpenFormForReview(window, "c");
  // The dropped toggle no longer counts as unsaved, so opening c asks nothing.
  EXPECT_TRUE(fake.MsgBox.asked.empty());
  EXPECT_EQ(window.state.ReviewFileName, "c.xml");
}

TEST_F(FinishFormTest, NothingIsFinishedBeforeAFormHasOpened) {
  // Snapshot of the files before any form is open; the three commands must leave it unchanged.
  const auto before = Files();
  OnAcceptFormCommand(window);
  OnRejectFormCommand(window);
  OnOkayCommand(window);
  EXPECT_EQ(Files(), before);
  EXPECT_TRUE(ProcessLog().empty());
}

// One case: a test name, accept (ProcessFinal) or reject (ProcessReject), and the file already
// lying there.
struct InTheWay {
  const char* name;
  bool accept;
  const char* file;  // already in the destination
};

class FileInTheWay : public FinishFormTest, public ::testing::WithParamInterface<InTheWay> {};

TEST_P(FileInTheWay, NothingMovesAndTheOperatorIsToldWhichFile) {
  const InTheWay& c = GetParam();
  const std::string destination =
      c.accept ? window.folders.ProcessFinal : window.folders.ProcessReject;
  // The file in the way holds other bytes, so it must not be overwritten.
  WriteBytes(destination + c.file, "older");
  OpenFormForReview(window, "b");
  const auto before = Files();
  if (c.accept) {
    OnAcceptFormCommand(window);
  } else {
    OnRejectFormCommand(window);
  }
  EXPECT_EQ(Files(), before);
  ASSERT_EQ(fake.MsgBox.asked.size(), 1u);
  // The box names the file and the folder by their short names in quotes; the
  // log line keeps the full folder path.
  const std::string folder = c.accept ? "ProcessFinal" : "ProcessReject";
  // The box names folder and file by short names in quotes; the log gives the full folder path in
  // angle brackets.
  const std::string tail = " already holds a file named ";
  EXPECT_EQ(fake.MsgBox.LastText(), std::string("Form \"b.tif\" was not ") +
                                        (c.accept ? "accepted" : "rejected") +
                                        " and stays in ProcessOut: the folder \"" + folder + "\"" +
                                        tail + "\"" + c.file + "\".");
  ASSERT_EQ(ProcessLog().size(), 1u);
  EXPECT_EQ(ProcessLog()[0], std::string("Form [b.tif] was not ") +
                                 (c.accept ? "accepted" : "rejected") +
                                 " and stays in ProcessOut: the folder <" + destination + ">" +
                                 tail + "<" + c.file + ">.");
  EXPECT_EQ(window.review.ReviewedCount, 1);
  ExpectStaysOpen("b");
}

// Each of the two files of form b, in each of the two destination folders.
INSTANTIATE_TEST_SUITE_P(Destinations, FileInTheWay,
                         ::testing::Values(InTheWay{"ImageAtFinal", true, "b.tif"},
                                           InTheWay{"ResultAtFinal", true, "b.xml"},
                                           InTheWay{"ImageAtReject", false, "b.tif"},
                                           InTheWay{"ResultAtReject", false, "b.xml"}),
                         [](const ::testing::TestParamInfo<InTheWay>& test) {
                           return std::string(test.param.name);
                         });

TEST_F(FinishFormTest, ALinkInTheWayCountsAsAFile) {
  // The link points to a path that does not exist, so exists() on it would say false; the test
  // expects it to block the move all the same.
  std::filesystem::create_symlink(scratch.File("nowhere"), Final("b.tif"));
  OpenFormForReview(window, "b");
  OnAcceptFormCommand(window);
  EXPECT_TRUE(std::filesystem::exists(Out("b.tif")));
  EXPECT_TRUE(std::filesystem::is_symlink(Final("b.tif")));
  ExpectStaysOpen("b");
}

TEST_F(FinishFormTest, AnImageThatVanishedAfterOpeningKeepsTheResultFileInPlace) {
  OpenFormForReview(window, "c");
  // The image goes after the form opened; the reject then moves neither file, so the two never
  // part.
  std::filesystem::remove(Out("c.tif"));
  const auto before = Files();
  OnRejectFormCommand(window);
  EXPECT_EQ(Files(), before);
  EXPECT_THAT(fake.MsgBox.LastText(),
              HasSubstr("the image \"c.tif\" is no longer in the folder \"ProcessOut\"."));
  EXPECT_EQ(ProcessLog().size(), 1u);
  ExpectStaysOpen("c");
}

TEST_F(FinishFormTest, ASaveAfterReadingWithAnotherProfileKeepsThatReadingsMarks) {
  OpenFormForReview(window, "a");
  // Choosing Q reads the form again and rewrites a.xml with Profile Q.
  fake.cboProfiles.SelectText("Q");
  OnProfileChosen(window);
  pugi::xml_document written;
  ASSERT_TRUE(written.load_file(Out("a.xml").c_str()));
  EXPECT_STREQ(written.first_child().attribute("Profile").value(), "Q");
  const std::string reread = ReadBytes(Out("a.xml"));
  Toggle(2);
  OnOkayCommand(window);
  std::vector<std::string> expected = Attributes(reread);
  for (std::string& attribute : expected) {
    if (attribute == "Markwise.Reviewed=0") attribute = "Markwise.Reviewed=1";
  }
  // The list now shows OMR2 toggled, so the value in the file before the save is the opposite one.
  const std::string toggledBefore =
      "OMR.Checked=" + std::string(fake.lvwSettings.SubItemText("OMR2", 2) == "1" ? "0" : "1");
  const std::vector<std::string> after = Attributes(ReadBytes(Out("a.xml")));
  ASSERT_EQ(after.size(), expected.size());
  // Any attribute that changed must be OMR2's Checked, going from the old value to the one the
  // list shows.
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (after[i] != expected[i]) {
      EXPECT_EQ(expected[i], toggledBefore);
      EXPECT_EQ(after[i], "OMR.Checked=" + fake.lvwSettings.SubItemText("OMR2", 2));
    }
  }
  // The Shift attribute written by the reading with Q survives the save.
  EXPECT_THAT(ReadBytes(Out("a.xml")), HasSubstr("Shift="));
}

struct SaveWay {
  const char* name;
  // Brings the open form to a save, each in a different way.
  void (*save)(fakes::FakeScreen& fake, MainWindow& window);
};

class SavedFromTheSession : public FinishFormTest, public ::testing::WithParamInterface<SaveWay> {};

// The list only shows the form: what it says is never saved.
TEST_P(SavedFromTheSession, NotFromTheListText) {
  OpenFormForReview(window, "a");
  Toggle(7);  // 0 -> 1
  // The list text is edited behind the session's back; the save must ignore it.
  fake.lvwSettings.SetSubItemText("OMR7", 2, "0");
  fake.lvwSettings.SetSubItemText("OMR2", 2, "1");
  GetParam().save(fake, window);
  EXPECT_FALSE(window.state.FormDirty);
  const MarkStateTable states = MarkStates(LoadedRoot(Out("a.xml")));
  EXPECT_EQ(states.at("Q7"), "1");
  EXPECT_EQ(states.at("Q2"), "0");
  // Q1 keeps a's original mark, untouched by any toggle.
  EXPECT_EQ(states.at("Q1"), "1");
}

void SaveWithOkay(fakes::FakeScreen&, MainWindow& window) {
  OnOkayCommand(window);
}

void SaveAtThePromptOfTheNextForm(fakes::FakeScreen& fake, MainWindow& window) {
  // Yes at the save prompt shown when c opens saves a first.
  fake.MsgBox.Answer(PromptAnswer::Yes);
  OpenFormForReview(window, "c");
}

INSTANTIATE_TEST_SUITE_P(
    Saves, SavedFromTheSession,
    ::testing::Values(SaveWay{"Okay", SaveWithOkay},
                      SaveWay{"YesAtThePromptOfTheNextForm", SaveAtThePromptOfTheNextForm}),
    [](const ::testing::TestParamInfo<SaveWay>& test) { return std::string(test.param.name); });

TEST_F(FinishFormTest, AFormShownWithAnotherProfileThanItsFileIsSavedWithThatProfilesMarks) {
  OpenFormForReview(window, "a");
  // Q's bubbles take the values P's bubbles of their places show.
  window.review.ProfileIndex = 1;
  fake.lvwSettings.SetSubItemText("OMR4", 2, "0");
  fake.lvwSettings.SetSubItemText("OMR2", 2, " 1 ");
  ASSERT_TRUE(SaveReviewedForm(window));
  // Q's six bubbles carry the marks a was read with (1 and 4), not the edited list texts "0" and "
  // 1 ".
  EXPECT_EQ(ReadBytes(Out("a.xml")),
            "<Markwise Profile=\"Q\" Image=\"a.tif\" Reviewed=\"1\" Confidence=\"81\">"
            "<OMRs Count=\"6\"><OMR Name=\"Q0\" Checked=\"0\"/><OMR Name=\"Q1\" Checked=\"1\"/>"
            "<OMR Name=\"Q2\" Checked=\"0\"/><OMR Name=\"Q3\" Checked=\"0\"/>"
            "<OMR Name=\"Q4\" Checked=\"1\"/><OMR Name=\"Q5\" Checked=\"0\"/></OMRs></Markwise>");
  // The form now holds what it saved: a toggle and a save go on from there.
  Toggle(4);
  ASSERT_TRUE(SaveReviewedForm(window));
  EXPECT_EQ(MarkStates(LoadedRoot(Out("a.xml"))).at("Q4"), "0");
  EXPECT_EQ(fake.lvwSettings.SubItemText("OMR4", 2), "0");
}

// With no a.xml to move, the image moved ahead of it is moved back and nothing is left in final.
TEST(MoveFormFilesTest, AResultFileThatCannotFollowBringsTheImageBack) {
  ScratchFolder scratch;
  const std::string out = scratch.Folder("out");
  const std::string final = scratch.Folder("final");
  WriteBytes(out + "a.tif", "page");
  const Status moved = MoveFormFiles(out, final, "a.tif", "a.xml");  // no a.xml to move
  EXPECT_FALSE(moved);
  EXPECT_EQ(ReadBytes(out + "a.tif"), "page");
  EXPECT_FALSE(PathTaken(final + "a.tif"));
}

// The files keep their bytes and leave out empty.
TEST(MoveFormFilesTest, MovesBothFiles) {
  ScratchFolder scratch;
  const std::string out = scratch.Folder("out");
  const std::string final = scratch.Folder("final");
  WriteBytes(out + "a.tif", "page");
  WriteBytes(out + "a.xml", "result");
  ASSERT_TRUE(MoveFormFiles(out, final, "a.tif", "a.xml"));
  EXPECT_EQ(ReadBytes(final + "a.tif"), "page");
  EXPECT_EQ(ReadBytes(final + "a.xml"), "result");
  EXPECT_FALSE(PathTaken(out + "a.tif"));
  EXPECT_FALSE(PathTaken(out + "a.xml"));
}

}  // namespace
}  // namespace markwise
