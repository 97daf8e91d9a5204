/*
 * Checks the review list's ordering, filtering and lookup on ReviewEntry values built by Entry.
 * NaturalLess is checked both ways on pairs of names. SortReviewEntries is checked under the
 * default sort and after header clicks, which SortAfterHeaderClick turns into a column and a
 * direction. MatchesFilter is checked on one entry against many filters, and ReviewListState::Find
 * by key.
 */
#include "app/review_entries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace markwise {
namespace {

using ::testing::ElementsAre;

struct NameOrder {
  const char* before;
  const char* after;
};

class NaturalOrder : public ::testing::TestWithParam<NameOrder> {};

TEST_P(NaturalOrder, PutsTheFirstBeforeTheSecond) {
  // Checking both directions proves each pair is strictly ordered, so no pair compares equal.
  EXPECT_TRUE(NaturalLess(GetParam().before, GetParam().after));
  EXPECT_FALSE(NaturalLess(GetParam().after, GetParam().before));
}

INSTANTIATE_TEST_SUITE_P(
    Names, NaturalOrder,
    ::testing::Values(NameOrder{"scan2.xml", "scan10.xml"}, NameOrder{"Scan2.xml", "scan10.xml"},
                      NameOrder{"a.xml", "B.xml"}, NameOrder{"page9-p002.tif", "page9-p010.tif"},
                      NameOrder{"scan", "scan1"}, NameOrder{"x7y", "x07z"},
                      // Equal but for case or zeros: still one order.
                      NameOrder{"A.xml", "a.xml"}, NameOrder{"s007", "s7"},
                      NameOrder{"99999999999999999999", "100000000000000000000"}));

ReviewEntry Entry(const std::string& text, const std::string& flags,
                  const std::string& confidence = "80") {
  ReviewEntry entry;
  entry.key = text;
  entry.text = text;
  entry.flags = flags;
  entry.confidence = confidence;
  // A page not read has exactly kNotReadFlag as its flags and no confidence.
  entry.notRead = flags == kNotReadFlag;
  if (entry.notRead) entry.confidence.clear();
  return entry;
}

std::vector<std::string> Texts(const std::vector<ReviewEntry>& entries) {
  std::vector<std::string> texts;
  for (const ReviewEntry& entry : entries) texts.push_back(entry.text);
  return texts;
}

class ReviewOrder : public ::testing::Test {
 protected:
  // Four entries carry flags, counting the one not read, and two have none; c.xml and scan2.xml
  // share confidence 77.
  std::vector<ReviewEntry> entries = {Entry("scan10.xml", "", "91"),
                                      Entry("scan2.xml", "multi", "77"),
                                      Entry("b.tif", std::string(kNotReadFlag)),
                                      Entry("Scan1.xml", "", "64"),
                                      Entry("a.xml", "unsure", "88"),
                                      Entry("c.xml", "fit", "77")};
};

TEST_F(ReviewOrder, ExceptionsComeFirstThenNamesAsPeopleCount) {
  // The default sort puts flagged entries first, and each group is in natural name order, so
  // scan2.xml comes before Scan1.xml.
  SortReviewEntries(entries, ReviewSort{});
  EXPECT_THAT(Texts(entries),
              ElementsAre("a.xml", "b.tif", "c.xml", "scan2.xml", "Scan1.xml", "scan10.xml"));
}

TEST_F(ReviewOrder, HeaderClicksSortByTheirColumnAndTurnItRound) {
  ReviewSort sort;
  // A click on a new column starts ascending, and sorting on the name alone no longer puts flagged
  // entries first.
  sort = SortAfterHeaderClick(sort, kNameColumn);
  EXPECT_EQ(sort.column, kNameColumn);
  EXPECT_TRUE(sort.ascending);
  SortReviewEntries(entries, sort);
  EXPECT_THAT(Texts(entries),
              ElementsAre("a.xml", "b.tif", "c.xml", "Scan1.xml", "scan2.xml", "scan10.xml"));

  // A second click on the same column turns it descending.
  sort = SortAfterHeaderClick(sort, kNameColumn);
  EXPECT_FALSE(sort.ascending);
  SortReviewEntries(entries, sort);
  EXPECT_THAT(Texts(entries),
              ElementsAre("scan10.xml", "scan2.xml", "Scan1.xml", "c.xml", "b.tif", "a.xml"));

  // A page not read has no confidence: it counts as the least; ties go by name.
  sort = SortAfterHeaderClick(sort, kConfidenceColumn);
  EXPECT_TRUE(sort.ascending);
  SortReviewEntries(entries, sort);
  // Traced: b.tif has no confidence, Scan1 has 64, c and scan2 tie at 77 and go by name, a has 88
  // and scan10 has 91.
  EXPECT_THAT(Texts(entries),
              ElementsAre("b.tif", "Scan1.xml", "c.xml", "scan2.xml", "a.xml", "scan10.xml"));

  // Two clicks leave the flags column descending, which gives the exact reverse of the default
  // order.
  sort = SortAfterHeaderClick(sort, kFlagsColumn);
  sort = SortAfterHeaderClick(sort, kFlagsColumn);
  SortReviewEntries(entries, sort);
  EXPECT_THAT(Texts(entries),
              ElementsAre("scan10.xml", "Scan1.xml", "scan2.xml", "c.xml", "b.tif", "a.xml"));
}

struct FilterCase {
  const char* filter;
  bool keeps;
};

class Filter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(Filter, MatchesNameOrFlagsCaseAside) {
  // The entry is named Scan17.xml with flags multi,unsure; its confidence plays no part.
  const ReviewEntry entry = Entry("Scan17.xml", "multi,unsure");
  EXPECT_EQ(MatchesFilter(entry, GetParam().filter), GetParam().keeps) << GetParam().filter;
}

// The filter is trimmed and matched without regard to case as a piece of the name or of the flags
// text. Blank filters keep everything, and "not read" misses because this entry's flags lack it.
INSTANTIATE_TEST_SUITE_P(Texts, Filter,
                         ::testing::Values(FilterCase{"", true}, FilterCase{"   ", true},
                                           FilterCase{"scan17", true}, FilterCase{"SCAN1", true},
                                           FilterCase{" 17.x ", true}, FilterCase{"UNSURE", true},
                                           FilterCase{"multi,uns", true},
                                           FilterCase{"blank", false}, FilterCase{"scan18", false},
                                           FilterCase{"not read", false}));

TEST(ReviewListState, FindsEntriesByKey) {
  ReviewListState state;
  state.entries = {Entry("a.xml", ""), Entry("b.xml", "blank")};
  // Find returns a pointer into entries for the matching key, or nullptr when no key matches.
  ASSERT_NE(state.Find("b.xml"), nullptr);
  EXPECT_EQ(state.Find("b.xml")->flags, "blank");
  EXPECT_EQ(state.Find("c.xml"), nullptr);
}

}  // namespace
}  // namespace markwise
