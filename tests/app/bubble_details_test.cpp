#include "app/bubble_details.h"

#include <gtest/gtest.h>

#include "app/form_review.h"
#include "app/review_fixture.h"

namespace markwise {
namespace {

using reviewtest::GridProfile;
using reviewtest::PutPage;

class BubbleDetailsTest : public reviewtest::ReviewTest {
 protected:
  // Ten bubbles, the first five the question "Q7" with options A to E.
  void SetUp() override {
    Profile profile = GridProfile("P", 10, 200);
    profile.questions = {
        {"Q7", QuestionKind::kOne, "", {0, 1, 2, 3, 4}, {"A", "B", "C", "D", "E"}}};
    AddProfile(std::move(profile));
  }

  // A form whose bubble k has the fill 10 k + 0.5 per cent, or none at all.
  void PutFilledForm(bool fills) {
    FormResult result;
    result.profile = "P";
    result.image = "a.tif";
    result.confidence = 90;
    result.count = 10;
    for (int k = 0; k < 10; ++k) {
      FormMark mark{"Q" + std::to_string(k), {}, k == 1};
      if (fills) mark.fillTenths = 100 * k + 5;
      result.marks.push_back(mark);
    }
    PutPage(Out("a.tif"), 300, 400, 200);
    PutResult("a.xml", FormatFormResult(result));
    ClickReview();
    OpenFormForReview(window, "a");
  }
};

TEST_F(BubbleDetailsTest, TheReviewListsFillQuestionAndLabelAndTheMarkSaysThem) {
  PutFilledForm(true);
  ASSERT_EQ(fake.lvwSettings.ColumnCount(), 5);
  EXPECT_EQ(fake.lvwSettings.ColumnTexts(2)[1], "1");
  EXPECT_EQ(fake.lvwSettings.ColumnTexts(3)[1], "10.5");
  EXPECT_EQ(fake.lvwSettings.ColumnTexts(4)[1], "Q7");
  EXPECT_EQ(fake.lvwSettings.ColumnTexts(5)[1], "B");
  EXPECT_EQ(fake.lvwSettings.ColumnTexts(4)[6], "");
  EXPECT_EQ(fake.lvwSettings.columns[2].header, "Fill");

  EXPECT_EQ(BubbleToolTip(window, "1"), "Q7 B — fill 10.5 %");
  EXPECT_EQ(BubbleToolTip(window, "6"), "Q6 — fill 60.5 %");  // in no question: its name
  EXPECT_EQ(BubbleToolTip(window, "10"), "");
  EXPECT_EQ(BubbleToolTip(window, "x"), "");
}

TEST_F(BubbleDetailsTest, AResultWithoutFillsHasNoFillColumn) {
  PutFilledForm(false);
  ASSERT_EQ(fake.lvwSettings.ColumnCount(), 4);
  EXPECT_EQ(fake.lvwSettings.columns[2].header, "Question");
  EXPECT_EQ(BubbleToolTip(window, "1"), "Q7 B");
}

// Columns already in place stay with their widths; the rest go or come.
TEST(ShapeBubbleColumns, KeepsWhatMatchesAndEndsWithExactlyTheColumnsAsked) {
  fakes::FakeKeyedList list;
  list.columns = {{"OMR Name", 1200}, {"Val", 500}, {"Question", 900}, {"Label", 600}};
  ShapeBubbleColumns(list, {{"Val", 400}, {"Fill", 600}});
  EXPECT_EQ(list.columns,
            (std::vector<fakes::FakeColumn>{{"OMR Name", 1200}, {"Val", 500}, {"Fill", 600}}));
  ShapeBubbleColumns(list, {});
  EXPECT_EQ(list.columns, (std::vector<fakes::FakeColumn>{{"OMR Name", 1200}}));
}

}  // namespace
}  // namespace markwise
