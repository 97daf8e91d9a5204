#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace markwise {

// One page of the review list as the review knows it; the list shows these.
struct ReviewEntry {
  std::string key;         // the list item's key
  std::string text;        // the result file's name; a page's own name when not read
  std::string confidence;  // as the result stores it; empty when not read
  std::string flags;       // "multi,unsure", "fit", "not read"; empty for a clean page
  bool reviewed = false;
  bool notRead = false;  // a page without a result: `text` names the page
};

// The columns of lvwReview, from 1.
enum ReviewColumn : int { kNameColumn = 1, kConfidenceColumn = 2, kFlagsColumn = 3 };

// How the list is ordered. By flags: flagged pages before clean ones, each
// by name; by name: by name; by confidence: by number, each tie by name.
// Descending turns the whole order round.
struct ReviewSort {
  int column = kFlagsColumn;
  bool ascending = true;
};

// The text a not-read page is flagged with.
inline constexpr std::string_view kNotReadFlag = "not read";

// Names as people count: case aside, a run of digits compared as a number
// ("scan2" before "scan10"); names equal so are ordered by their bytes.
bool NaturalLess(std::string_view a, std::string_view b);

// Orders the entries as `sort` says; equal entries keep their order.
void SortReviewEntries(std::vector<ReviewEntry>& entries, const ReviewSort& sort);

// A click on the header of `column`: the same column turns round, another
// column sorts ascending.
ReviewSort SortAfterHeaderClick(const ReviewSort& sort, int column);

// Whether the entry's name or flags hold `filter`, case aside; blanks around
// the filter do not count, and an empty filter holds every entry.
bool MatchesFilter(const ReviewEntry& entry, std::string_view filter);

// The review list's pages, its order and its filter, owned by the window.
struct ReviewListState {
  std::vector<ReviewEntry> entries;  // in the order the list shows them
  ReviewSort sort;
  std::string filter;

  ReviewEntry* Find(std::string_view key);
  const ReviewEntry* Find(std::string_view key) const;
};

}  // namespace markwise
