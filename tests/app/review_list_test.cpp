/*
 * Tests for loading the review list and for its handlers. Each test writes pages and result files
 * into ProcessOut through the ReviewTest fixture, calls LoadReviewList or a handler, and then
 * checks the fake list view's keys, texts, ticks and sort state, the status bar panels, and the
 * process log. A form is keyed by its result file's name without the extension. Column 2 holds its
 * confidence and column 3 its flags. A page with no result is keyed "/" plus its file name.
 * Several tests compare Files() before and after a load to show that listing leaves every page,
 * result and profile as it was.
 */
#include "app/review_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/review_fixture.h"

namespace markwise {
namespace {

using reviewtest::Mark;
using reviewtest::PutPage;
using reviewtest::ReviewTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// A ticked with no shift and B unticked with shift (2, -1). Most forms here share these marks,
// because the tests look at how forms are listed, not at their marks.
const std::vector<Mark> kTwoMarks = {{"A", {0, 0}, true}, {"B", {2, -1}, false}};

class ReviewListTest : public ReviewTest {
 protected:
  // a.xml reviewed with confidence 87, b.xml not, c.xml without its image.
  void PutThreeForms() {
    PutForm("a", "P", kTwoMarks, true, 87);
    PutForm("b", "P", kTwoMarks, false, 64);
    // No c.tif is ever written, so the load must skip c.xml, log the missing page and count it in
    // the warning.
    PutResult("c.xml", reviewtest::ResultText("P", "c.tif", false, 70, kTwoMarks));
  }
  // A form whose result carries these flags (and Check, for a placement that
  // did not fit), confidence 80.
  void PutFlaggedForm(const std::string& base, const std::string& flags,
                      const std::string& check = "") {
    // The result is built directly so that flags and check can be set. It carries no marks, which
    // listing does not need.
    FormResult result;
    result.profile = "P";
    result.image = base + ".tif";
    result.confidence = 80;
    result.flags = flags;
    result.check = check;
    PutPage(Out(base + ".tif"), 300, 400, 200);
    PutResult(base + ".xml", FormatFormResult(result));
  }
  // A missing key records a failure that names it. The static empty item is returned so the test
  // can go on comparing instead of dereferencing null.
  const fakes::FakeListItem& Item(const std::string& key) const {
    const fakes::FakeListItem* item = fake.lvwReview.Find(key);
    EXPECT_NE(item, nullptr) << key;
    static const fakes::FakeListItem none;
    return item != nullptr ? *item : none;
  }
};

TEST_F(ReviewListTest, ListsFormsWhoseImagesAreThereAndWarnsOfTheOthers) {
  PutThreeForms();
  // A message already on the panel shows that the warning replaces it rather than being lost.
  fake.StatusBar1.panels["Message"] = "before";
  LoadReviewList(window);

  // c.xml is left out of both the list and the count, so the status reads "1 of 2", not "1 of 3".
  EXPECT_THAT(fake.lvwReview.Keys(), UnorderedElementsAre("a", "b"));
  EXPECT_EQ(Item("a").text, "a.xml");
  EXPECT_TRUE(Item("a").checked);
  EXPECT_EQ(fake.lvwReview.SubItemText("a", 2), "87");
  EXPECT_EQ(Item("b").text, "b.xml");
  EXPECT_FALSE(Item("b").checked);
  EXPECT_EQ(fake.lvwReview.SubItemText("b", 2), "64");
  EXPECT_EQ(window.review.ReviewedCount, 1);
  // ProcessLog strips the twelve-character time prefix, so the line is compared from its text
  // onwards.
  EXPECT_THAT(ProcessLog(), ElementsAre("Review: Image <" + Out("c.tif") + "> does not exist."));
  EXPECT_EQ(fake.StatusBar1.Panel("Message"),
            "Warning: Images referred in <1> Forms were missing and hence not loaded. Please refer "
            "process log.");
  EXPECT_EQ(fake.StatusBar1.Panel("File"), "Reviewed: 1 of 2");
  // The line about c.xml went to the log only, not to the status bar.
  EXPECT_FALSE(fake.transcript.Contains("StatusBar1[Message]=Review: Image <" + Out("c.tif") +
                                        "> does not exist."));
}

// On this system a backslash is part of a name, not a folder: such a page
// and its result are listed like any other, beside a page of the name after
// the backslash.
TEST_F(ReviewListTest, APageWithABackslashInItsNameIsListed) {
  PutForm("scan\\1", "P", kTwoMarks, false, 75);
  PutForm("1", "P", kTwoMarks, false, 64);
  PutForm("x\\..\\up", "P", kTwoMarks, false, 50);
  LoadReviewList(window);
  EXPECT_THAT(fake.lvwReview.Keys(), UnorderedElementsAre("scan\\1", "1", "x\\..\\up"));
  EXPECT_EQ(fake.lvwReview.SubItemText("scan\\1", 2), "75");
  EXPECT_THAT(ProcessLog(), IsEmpty());
}

// Flagged pages sort before unflagged ones, and within each group names are compared ignoring
// case, with digit runs compared as numbers. So "scan2" comes before "scan10", and "Scan3" before
// "scan11", where plain character order would put each of these pairs the other way round.
TEST_F(ReviewListTest, FlaggedPagesComeFirstThenAllByName) {
  PutFlaggedForm("scan10", "");
  PutFlaggedForm("scan2", "");
  PutFlaggedForm("Scan3", "multi,unsure");
  PutFlaggedForm("scan11", "blank");
  // Written before the fit check was a flag: its Check still makes it one.
  PutFlaggedForm("old", "", "fit");
  LoadReviewList(window);
  EXPECT_THAT(fake.lvwReview.Keys(), ElementsAre("old", "Scan3", "scan11", "scan2", "scan10"));
  // The old form's flags are empty, yet its column shows "fit", taken from Check.
  EXPECT_THAT(fake.lvwReview.ColumnTexts(3), ElementsAre("fit", "multi,unsure", "blank", "", ""));
  EXPECT_EQ(fake.lvwReview.sortColumn, 3);
  EXPECT_TRUE(fake.lvwReview.sortAscending);
}

// Clicking a header sorts by that column ascending, and clicking it again reverses the order. The
// sort outlives a reload.
TEST_F(ReviewListTest, AHeaderClickOrdersByItsColumnAndKeepsTheSelection) {
  PutFlaggedForm("b", "blank");
  PutFlaggedForm("a", "");
  PutFlaggedForm("c", "");
  LoadReviewList(window);
  // Selecting the last item before sorting shows that the selection follows the item and not its
  // position.
  fake.lvwReview.SelectItem("c");
  OnReviewHeaderClicked(window, 1);
  EXPECT_THAT(fake.lvwReview.Keys(), ElementsAre("a", "b", "c"));
  EXPECT_EQ(fake.lvwReview.sortColumn, 1);
  EXPECT_EQ(fake.lvwReview.SelectedKey(), "c");
  OnReviewHeaderClicked(window, 1);
  EXPECT_THAT(fake.lvwReview.Keys(), ElementsAre("c", "b", "a"));
  EXPECT_FALSE(fake.lvwReview.sortAscending);
  // The order stays for the next load.
  LoadReviewList(window);
  EXPECT_THAT(fake.lvwReview.Keys(), ElementsAre("c", "b", "a"));
}

// The filter ignores case ("SCAN" matches scan1 and scan2) and also matches flags ("unsure"
// matches only other). It hides items without removing them, so ItemCount and the reviewed total
// still cover all three.
TEST_F(ReviewListTest, TheFilterHidesPagesWhoseNameAndFlagsLackIt) {
  PutFlaggedForm("scan1", "multi");
  PutFlaggedForm("scan2", "");
  PutFlaggedForm("other", "blank,unsure");
  LoadReviewList(window);
  OnReviewFilterChanged(window, "SCAN");
  EXPECT_THAT(fake.lvwReview.ShownKeys(), ElementsAre("scan1", "scan2"));
  OnReviewFilterChanged(window, "unsure");
  EXPECT_THAT(fake.lvwReview.ShownKeys(), ElementsAre("other"));
  // Every page is still listed and counted; the filter stays over a reload.
  EXPECT_EQ(fake.lvwReview.ItemCount(), 3);
  LoadReviewList(window);
  EXPECT_THAT(fake.lvwReview.ShownKeys(), ElementsAre("other"));
  EXPECT_EQ(fake.StatusBar1.Panel("File"), "Reviewed: 0 of 3");
  OnReviewFilterChanged(window, "");
  // An empty filter shows every item again.
  EXPECT_EQ(fake.lvwReview.ShownKeys().size(), 3u);
}

// Pages a run left without a result are listed to be read by hand; the
// originals of split documents and files that are no pages are not.
TEST_F(ReviewListTest, PagesWithoutAResultAreListedAsNotRead) {
  PutForm("a", "P", kTwoMarks);
  // loose.png and Upper.TIF have no result, so they are listed as "not read". notes.txt is no page
  // and is not listed.
  PutPage(Out("loose.png"), 300, 400, 200);
  PutPage(Out("Upper.TIF"), 300, 400, 200);
  WriteBytes(Out("notes.txt"), "not a page");
  // A PDF split into pages: its first page (read) lies beside it.
  WriteBytes(Out("doc.pdf"), "%PDF-1.4");
  PutPage(Out("doc-p001.tif"), 300, 400, 200);
  PutResult("doc-p001.xml", reviewtest::ResultText("P", "doc-p001.tif", false, 90, kTwoMarks));
  // A TIFF whose pages were all accepted already.
  PutPage(Out("batch.tif"), 300, 400, 200);
  // batch.tif is not listed, because its page batch-p001.tif is already in ProcessFinal.
  PutPage(Final("batch-p001.tif"), 300, 400, 200);
  const auto before = Files();

  LoadReviewList(window);
  // The "not read" flag puts both unread pages before the unflagged forms, as with any other flag.
  EXPECT_THAT(fake.lvwReview.Keys(), ElementsAre("/loose.png", "/Upper.TIF", "a", "doc-p001"));
  EXPECT_EQ(Item("/loose.png").text, "loose.png");
  EXPECT_EQ(fake.lvwReview.SubItemText("/loose.png", 3), "not read");
  EXPECT_EQ(fake.lvwReview.SubItemText("/loose.png", 2), "");
  EXPECT_FALSE(Item("/loose.png").checked);
  // Only forms with a result are counted: a and doc-p001 make "0 of 2".
  EXPECT_EQ(fake.StatusBar1.Panel("File"), "Reviewed: 0 of 2");
  EXPECT_THAT(ProcessLog(), IsEmpty());
  EXPECT_EQ(Files(), before);
}

// A tick in the list reflects the result file's Reviewed value. The handler puts the box back, and
// ReviewedCount stays at 1.
TEST_F(ReviewListTest, TheOperatorsCheckBoxClicksAreUndone) {
  PutThreeForms();
  LoadReviewList(window);
  // The list has flipped the box before the handler runs.
  fake.lvwReview.SetItemChecked("b", true);
  OnReviewItemCheckClicked(window, "b", true);
  EXPECT_FALSE(Item("b").checked);
  fake.lvwReview.SetItemChecked("a", false);
  OnReviewItemCheckClicked(window, "a", false);
  EXPECT_TRUE(Item("a").checked);
  EXPECT_EQ(window.review.ReviewedCount, 1);
}

// A list that reports every change of a tick, as a real list view does,
// whoever made it.
class ReportingList final : public KeyedList {
 public:
  ReportingList(fakes::FakeKeyedList& list, MainWindow*& window) : list_(list), window_(window) {}
  // The tick is forwarded before the handler is called, matching a list view that has flipped the
  // box before reporting the change.
  void SetItemChecked(std::string_view key, bool checked) override {
    list_.SetItemChecked(key, checked);
    if (window_ != nullptr) OnReviewItemCheckClicked(*window_, key, checked);
  }
  void Clear() override { list_.Clear(); }
  bool AddItem(int p, std::string_view k, std::string_view t) override {
    return list_.AddItem(p, k, t);
  }
  void RemoveItem(std::string_view k) override { list_.RemoveItem(k); }
  int ItemCount() const override { return list_.ItemCount(); }
  int FindItem(std::string_view k) const override { return list_.FindItem(k); }
  std::string ItemKey(int p) const override { return list_.ItemKey(p); }
  std::string ItemText(int p) const override { return list_.ItemText(p); }
  void SetSubItemText(std::string_view k, int c, std::string_view t) override {
    list_.SetSubItemText(k, c, t);
  }
  std::string SubItemText(std::string_view k, int c) const override {
    return list_.SubItemText(k, c);
  }
  bool ItemChecked(std::string_view k) const override { return list_.ItemChecked(k); }
  void SelectItem(std::string_view k) override { list_.SelectItem(k); }
  std::string SelectedKey() const override { return list_.SelectedKey(); }
  void EnsureVisible(std::string_view k) override { list_.EnsureVisible(k); }
  void SetLabelEditing(LabelEditing m) override { list_.SetLabelEditing(m); }
  int ColumnCount() const override { return list_.ColumnCount(); }
  void AddColumn(std::string_view h, int w) override { list_.AddColumn(h, w); }
  void RemoveColumn(int c) override { list_.RemoveColumn(c); }
  void SetColumnWidth(int c, int w) override { list_.SetColumnWidth(c, w); }
  void SetToolTip(std::string_view t) override { list_.SetToolTip(t); }
  int Width() const override { return list_.Width(); }
  bool Visible() const override { return list_.Visible(); }
  void SetVisible(bool v) override { list_.SetVisible(v); }

 private:
  fakes::FakeKeyedList& list_;
  // This is a reference to the test's pointer, so the window can be set after it is built from a
  // Screen that already holds this list. While the pointer is null, nothing is reported.
  MainWindow*& window_;
};

TEST_F(ReviewListTest, TicksTheReviewSetsItselfStayWhenTheListReportsThem) {
  PutThreeForms();
  MainWindow* reporting = nullptr;
  ReportingList list(fake.lvwReview, reporting);
  // The Screen uses the fakes, except that ReportingList fills the review list's slot. Every tick
  // the window sets comes back through OnReviewItemCheckClicked, while Item() still reads the fake
  // that ReportingList forwards to.
  Screen screen{fake.MainToolbar, fake.CfgToolBar,  fake.StatusBar1,    fake.ProgressBar1,
                fake.chkActive,   fake.cboProfiles, fake.ImgThumbnail1, list,
                fake.ImgEdit1,    fake.lvwSettings, fake.CommonDialog1, fake.MsgBox,
                fake.Events};
  MainWindow other(screen, settings, clock);
  reporting = &other;
  LoadReviewList(other);
  EXPECT_TRUE(Item("a").checked);
  EXPECT_EQ(other.review.ReviewedCount, 1);
  // TickReviewItem must keep its own tick even when the list reports it back, and it raises
  // ReviewedCount to 2.
  TickReviewItem(other, "b");
  EXPECT_TRUE(Item("b").checked);
  EXPECT_EQ(other.review.ReviewedCount, 2);
  // The operator's own click is still undone.
  list.SetItemChecked("b", false);
  EXPECT_TRUE(Item("b").checked);
}

// The result's extension is matched without case. The key keeps the name's case, and the image
// named inside, scan.tif, is found.
TEST_F(ReviewListTest, AnUpperCaseExtensionIsListedLikeAnyOther) {
  PutPage(Out("scan.tif"), 300, 400, 200);
  PutResult("SCAN.XML", reviewtest::ResultText("P", "scan.tif", false, 75, kTwoMarks));
  LoadReviewList(window);
  ASSERT_THAT(fake.lvwReview.Keys(), ElementsAre("SCAN"));
  EXPECT_EQ(Item("SCAN").text, "SCAN.XML");
  EXPECT_EQ(fake.StatusBar1.Panel("File"), "Reviewed: 0 of 1");
}

// The selector is cleared of its stale item and filled in index order, Zeta before Alpha, not
// sorted. Loading the list alone leaves it hidden.
TEST_F(ReviewListTest, TheProfileSelectorHoldsTheProfilesInIndexOrderWhileHidden) {
  AddProfile(reviewtest::GridProfile("Zeta", 2, 200));
  AddProfile(reviewtest::GridProfile("Alpha", 2, 200));
  fake.cboProfiles.AddItem("stale");
  LoadReviewList(window);
  EXPECT_FALSE(fake.cboProfiles.visible);
  EXPECT_THAT(fake.cboProfiles.items, ElementsAre("Zeta", "Alpha"));
}

// Positions 1 and 2 are the two listed forms. Position 0 and position 3, past the last item, both
// clear the tool tip.
TEST_F(ReviewListTest, TheToolTipFollowsThePointer) {
  PutThreeForms();
  LoadReviewList(window);
  OnReviewListMouseMove(window, 2);
  EXPECT_EQ(fake.lvwReview.toolTip, fake.lvwReview.ItemText(2));
  OnReviewListMouseMove(window, 3);
  EXPECT_EQ(fake.lvwReview.toolTip, "");
  OnReviewListMouseMove(window, 1);
  EXPECT_EQ(fake.lvwReview.toolTip, fake.lvwReview.ItemText(1));
  OnReviewListMouseMove(window, 0);
  EXPECT_EQ(fake.lvwReview.toolTip, "");
}

// The earlier item is cleared, and notes.txt is not a page. With no warning to give, the message
// panel keeps "Ready".
TEST_F(ReviewListTest, AnEmptyFolderListsNothingAndKeepsTheMessage) {
  fake.StatusBar1.panels["Message"] = "Ready";
  fake.lvwReview.AddItem(1, "old", "old.xml");
  WriteBytes(Out("notes.txt"), "not a page");
  LoadReviewList(window);
  EXPECT_EQ(fake.lvwReview.ItemCount(), 0);
  EXPECT_EQ(fake.StatusBar1.Panel("File"), "Reviewed: 0 of 0");
  EXPECT_EQ(fake.StatusBar1.Panel("Message"), "Ready");
}

// name becomes the suffix of the test's name.
struct BadResult {
  const char* name;
  const char* text;
  const char* reason;  // part of the log line
};

class UnusableResultFile : public ReviewListTest,
                           public ::testing::WithParamInterface<BadResult> {};

// The bad file is logged once with its reason and is left out of both the list and the count,
// giving "0 of 1". It is neither moved nor deleted, and the good form is still listed.
TEST_P(UnusableResultFile, IsLoggedWithItsReasonAndTheListingGoesOn) {
  PutForm("good", "P", kTwoMarks);
  PutPage(Out("bad.tif"), 300, 400, 200);
  PutResult("bad.xml", GetParam().text);
  const auto before = Files();
  LoadReviewList(window);
  EXPECT_THAT(fake.lvwReview.Keys(), ElementsAre("good"));
  const std::vector<std::string> log = ProcessLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_THAT(log[0], HasSubstr("[bad.xml] not listed"));
  EXPECT_THAT(log[0], HasSubstr(GetParam().reason));
  EXPECT_EQ(fake.StatusBar1.Panel("File"), "Reviewed: 0 of 1");
  EXPECT_EQ(Files(), before);
}

// Builds the opening element through string literal joining, so the image must be a literal. Every
// other attribute is valid, so each case fails on one point.
#define ROOT(image) "<Markwise Profile=\"P\" Image=\"" image "\" Reviewed=\"0\" Confidence=\"80\">"
// An Image must be a plain file name: not empty, ".", or "..", with no folder part, and not the
// result file itself. Each mark needs a Name and a Checked, and a Shift, where present, must be
// two whole numbers.
INSTANTIATE_TEST_SUITE_P(
    Files, UnusableResultFile,
    ::testing::Values(
        BadResult{"NotWellFormed", ROOT("bad.tif") "<OMRs>", "not well-formed"},
        BadResult{"Empty", "", "not well-formed"},
        BadResult{"NoOmrs", ROOT("bad.tif") "</Markwise>", "no OMRs"},
        BadResult{"NoImage", "<Markwise Profile=\"P\" Reviewed=\"0\"><OMRs/></Markwise>",
                  "no Image"},
        BadResult{"ReviewedWord",
                  "<Markwise Profile=\"P\" Image=\"bad.tif\" Reviewed=\"yes\"><OMRs/></Markwise>",
                  "Reviewed value \"yes\""},
        BadResult{"NoName",
                  ROOT("bad.tif") "<OMRs><OMR Checked=\"1\" Shift=\"0,0\"/></OMRs></Markwise>",
                  "mark 1 has no Name"},
        BadResult{"NoChecked",
                  ROOT("bad.tif") "<OMRs><OMR Name=\"A\" Shift=\"0,0\"/></OMRs></Markwise>",
                  "mark 1 has no Checked"},
        BadResult{
            "OneNumberShift",
            ROOT("bad.tif") "<OMRs><OMR Name=\"A\" Shift=\"3\" Checked=\"0\"/></OMRs></Markwise>",
            "two whole numbers"},
        BadResult{"ParentFolder", ROOT("../bad.tif") "<OMRs/></Markwise>", "not a plain file name"},
        BadResult{"AbsolutePath", ROOT("/etc/hostname") "<OMRs/></Markwise>",
                  "not a plain file name"},
        BadResult{"SubFolder", ROOT("sub/bad.tif") "<OMRs/></Markwise>", "not a plain file name"},
        BadResult{"Dot", ROOT(".") "<OMRs/></Markwise>", "not a plain file name"},
        BadResult{"DotDot", ROOT("..") "<OMRs/></Markwise>", "not a plain file name"},
        BadResult{"EmptyImage", ROOT("") "<OMRs/></Markwise>", "not a plain file name"},
        BadResult{"ItsOwnName", ROOT("bad.xml") "<OMRs/></Markwise>", "the result file itself"}),
    [](const ::testing::TestParamInfo<BadResult>& test) { return std::string(test.param.name); });
#undef ROOT

// A mark may lack Shift, and Confidence 0 is accepted. Reviewed "1" counts the form as reviewed.
TEST_F(ReviewListTest, MarksWithoutShiftAsSavedAfterReadingWithAnotherProfileAreListed) {
  PutPage(Out("r.tif"), 300, 400, 200);
  PutResult("r.xml",
            "<Markwise Profile=\"P\" Image=\"r.tif\" Reviewed=\"1\" Confidence=\"0\"><OMRs "
            "Count=\"1\"><OMR Name=\"A\" Checked=\"1\"/></OMRs></Markwise>");
  LoadReviewList(window);
  EXPECT_THAT(fake.lvwReview.Keys(), ElementsAre("r"));
  EXPECT_EQ(window.review.ReviewedCount, 1);
  EXPECT_TRUE(ProcessLog().empty());
}

// d.xml and d.XML both map to the key "d", so only one of them can be listed and the other is
// logged.
TEST_F(ReviewListTest, TwoResultFilesDifferingOnlyInCaseListTheFirstAndLogTheOther) {
  PutForm("d", "P", kTwoMarks);
  PutResult("d.XML", reviewtest::ResultText("P", "d.tif", false, 5, kTwoMarks));
  LoadReviewList(window);
  EXPECT_EQ(fake.lvwReview.ItemCount(), 1);
  ASSERT_EQ(ProcessLog().size(), 1u);
  EXPECT_THAT(ProcessLog()[0], HasSubstr("not listed"));
}

}  // namespace
}  // namespace markwise
