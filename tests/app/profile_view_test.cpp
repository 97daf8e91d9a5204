/*
 * Checks that ShowProfileVerariz fills the bubble list, draws one mark per bubble in its own group
 * and drives the progress bar, by comparing the fake screen's transcript of control calls. Each
 * test first loads a profile with Open, which parses the XML into the window's current document
 * and copies the bubble count read back from it. PrepareBubbleList is checked on a fake list on
 * its own.
 */
#include "app/profile_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/profile_window.h"
#include "engine/formats/profile_file.h"

namespace markwise {
namespace {

using ::testing::ElementsAre;
using testing::ProfileWindow;

class ShowProfileVerarizTest : public ProfileWindow {
 protected:
  void Open(std::string_view text) {
    ASSERT_TRUE(ParseProfileXml(text, Window().current.document));
    // The parsed document is read back so that BubbleCount holds the count the document reports.
    const Expected<ProfileContent> content = ReadProfileDocument(Window().current.document);
    ASSERT_TRUE(content);
    Window().current.BubbleCount = content->Count;
  }
};

TEST_F(ShowProfileVerarizTest, ListsDrawsAndCountsEveryBubble) {
  Open(R"(<Markwise Image="/f.tif" DPI_X="300" DPI_Y="300" Active="1"><OMRs Count="3">)"
       R"(<OMR ID="1" L="312" T="140" R="14" B="0" Name="Q1A"/>)"
       R"(<OMR ID="2" L="12.5" T="13.5" R="10" B="0"/>)"
       R"(<OMR ID="3" L="400" T="500" R="20" B="0" Name=""/>)"
       "</OMRs></Markwise>");
  // With the Select tool chosen beforehand, the switch to MarkedCircle shows in the transcript;
  // clearing afterwards leaves only the calls made by ShowProfileVerariz.
  fake.ImgEdit1.SelectTool(MarkTool::Select);
  fake.transcript.Clear();

  ShowProfileVerariz(Window());

  // Each mark is the square around its centre: left L-R, top T-R, side 2R. For bubble 1 that is
  // 312-14=298, 140-14=126 and side 28. Bubble 2 has no Name and bubble 3 an empty one, and both
  // are listed as Un-named-<id>.
  EXPECT_THAT(fake.transcript.Lines(),
              ElementsAre("ImgEdit1.SelectTool(MarkedCircle)", "lvwSettings.Clear",
                          "ProgressBar1.Maximum=3", "ProgressBar1.Value=0",
                          "lvwSettings.AddItem(1, OMR1, Q1A)", "ImgEdit1.StartGroup(1)",
                          "ImgEdit1.UseGroup(1)", "ImgEdit1.DrawMark(298,126,28,28)",
                          "ProgressBar1.Value=1", "lvwSettings.AddItem(2, OMR2, Un-named-2)",
                          "ImgEdit1.StartGroup(2)", "ImgEdit1.UseGroup(2)",
                          "ImgEdit1.DrawMark(2,4,20,20)", "ProgressBar1.Value=2",
                          "lvwSettings.AddItem(3, OMR3, Un-named-3)", "ImgEdit1.StartGroup(3)",
                          "ImgEdit1.UseGroup(3)", "ImgEdit1.DrawMark(380,480,40,40)",
                          "ProgressBar1.Value=3", "ProgressBar1.Value=0"));

  const CurrentProfile& profile = Window().current;
  // Slot 0 stays unused, so three bubbles give a vector of four indexed by ID.
  ASSERT_EQ(profile.bubbles.size(), 4u);
  EXPECT_EQ(profile.bubbles[1].Name, "Q1A");
  EXPECT_EQ(profile.bubbles[2].Name, "") << "the list shows a stand-in, the bubble keeps none";
  // The fractional coordinates round half to even: 12.5 gives 12 and 13.5 gives 14, so with R=10
  // the mark is drawn at 2,4.
  EXPECT_EQ(profile.bubbles[2].L, 12);
  EXPECT_EQ(profile.bubbles[2].T, 14);
  for (std::size_t k = 1; k <= 3; ++k) EXPECT_TRUE(profile.bubbles[k].InUse) << k;
  EXPECT_EQ(profile.BubbleCount, 3);
  EXPECT_THAT(fake.ImgEdit1.MarksIn("1"),
              ElementsAre(fakes::FakeMark{298, 126, 28, 28, MarkTool::MarkedCircle}));
}

TEST_F(ShowProfileVerarizTest, AProfileWithoutBubblesEmptiesTheListAndLeavesTheBarAlone) {
  Open(R"(<Markwise Image="/f.tif" DPI_X="300" DPI_Y="300"><OMRs Count="0"/></Markwise>)");
  // The five stale slots must shrink back to the single unused slot 0.
  Window().current.bubbles.resize(5);
  fake.lvwSettings.AddItem(1, "OMR1", "old");
  fake.transcript.Clear();

  ShowProfileVerariz(Window());

  // With no bubbles the bar gets no Maximum and its value is only set to 0, twice.
  EXPECT_THAT(fake.transcript.Lines(),
              ElementsAre("ImgEdit1.SelectTool(MarkedCircle)", "lvwSettings.Clear",
                          "ProgressBar1.Value=0", "ProgressBar1.Value=0"));
  EXPECT_EQ(Window().current.bubbles.size(), 1u);
  EXPECT_EQ(fake.lvwSettings.ItemCount(), 0);
}

TEST(PrepareBubbleList, DropsTheValueColumnAndWidensTheNameColumn) {
  fakes::FakeKeyedList list("lvwSettings");
  list.columns = {{"OMR Name", 1000}, {"Val", 400}};
  list.AddItem(1, "OMR0", "Q1");
  // With a second column present, that column is dropped, the name column ends at 1600 and the
  // listed items are cleared.
  PrepareBubbleList(list);
  EXPECT_EQ(list.ItemCount(), 0);
  EXPECT_THAT(list.columns, ElementsAre(fakes::FakeColumn{"OMR Name", 1600}));

  // A list that already has only one column keeps its width.
  list.columns = {{"OMR Name", 1200}};
  PrepareBubbleList(list);
  EXPECT_THAT(list.columns, ElementsAre(fakes::FakeColumn{"OMR Name", 1200}));
}

}  // namespace
}  // namespace markwise
