/*
 * Orders, filters and looks up the review list's entries. NaturalCompare walks two names side by
 * side, comparing each digit run as a number and every other character with case aside, and
 * NaturalLess settles its ties by bytes. SortReviewEntries sorts stably by the chosen column's key
 * and reverses the comparison for descending. MatchesFilter tests the trimmed filter against an
 * entry's name and flags.
 */
#include "app/review_entries.h"

#include <algorithm>
#include <cctype>

#include "engine/storage/settings.h"

namespace markwise {

namespace {

bool IsDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The digit run starting at `at`, without its leading zeros; `at` moves past it.
std::string_view DigitRun(std::string_view text, std::size_t& at) {
  while (at + 1 < text.size() && text[at] == '0' && IsDigit(text[at + 1])) ++at;
  const std::size_t start = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  return text.substr(start, at - start);
}

// <0, 0, >0 as a sorts before, with or after b, case and digit runs as numbers.
int NaturalCompare(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      const std::string_view x = DigitRun(a, i);
      const std::string_view y = DigitRun(b, j);
      // With leading zeros gone, the longer run is the larger number: "9" sorts before "10" since
      // 1 digit < 2, and runs of equal length compare digit by digit.
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (const int c = x.compare(y); c != 0) return c;
      continue;
    }
    const char x = Lower(a[i++]);
    const char y = Lower(b[j++]);
    if (x != y) return x < y ? -1 : 1;
  }
  // When one name runs out first, it is a prefix of the other and sorts before it: "scan" ends at
  // 4 while "scan2" has a character left, giving -1.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  const auto found = std::search(text.begin(), text.end(), part.begin(), part.end(),
                                 [](char x, char y) { return Lower(x) == Lower(y); });
  return found != text.end();
}

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Entries without a confidence (pages not read) count as below every number.
double ConfidenceKey(const ReviewEntry& entry) {
  return entry.confidence.empty() ? -1.0 : LeadingNumber(entry.confidence);
}

bool NameLessOf(const ReviewEntry& a, const ReviewEntry& b) {
  return NaturalLess(a.text, b.text);
}

bool AscendingLess(const ReviewEntry& a, const ReviewEntry& b, int column) {
  switch (column) {
    case kFlagsColumn: {
      const bool aClean = a.flags.empty();
      const bool bClean = b.flags.empty();
      // A flagged entry sorts first: when only b is clean, a is the lesser, so bClean is the
      // answer.
      if (aClean != bClean) return bClean;
      return NameLessOf(a, b);
    }
    case kConfidenceColumn: {
      const double x = ConfidenceKey(a);
      const double y = ConfidenceKey(b);
      if (x != y) return x < y;
      return NameLessOf(a, b);
    }
    default:
      return NameLessOf(a, b);
  }
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
  const int c = NaturalCompare(a, b);
  // "Scan2" and "scan02" compare equal naturally, so plain byte order decides ('S' before 's'),
  // and unequal strings never tie.
  return c != 0 ? c < 0 : a < b;
}

void SortReviewEntries(std::vector<ReviewEntry>& entries, const ReviewSort& sort) {
  std::stable_sort(
      entries.begin(), entries.end(), [&sort](const ReviewEntry& a, const ReviewEntry& b) {
        // Descending swaps the arguments rather than negating the result, so ties stay false both
        // ways and stable_sort keeps equal entries in their prior order.
        return sort.ascending ? AscendingLess(a, b, sort.column) : AscendingLess(b, a, sort.column);
      });
}

ReviewSort SortAfterHeaderClick(const ReviewSort& sort, int column) {
  if (column == sort.column) return {column, !sort.ascending};
  return {column, true};
}

bool MatchesFilter(const ReviewEntry& entry, std::string_view filter) {
  const std::string_view part = Trimmed(filter);
  return part.empty() || ContainsIgnoringCase(entry.text, part) ||
         ContainsIgnoringCase(entry.flags, part);
}

namespace {

template <typename Entries>
auto* FindEntry(Entries& entries, std::string_view key) {
  // Both Find overloads share this, so auto* yields ReviewEntry* or const ReviewEntry* to match
  // the vector; the first entry with the key wins.
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [key](const ReviewEntry& entry) { return entry.key == key; });
  return found == entries.end() ? nullptr : &*found;
}

}  // namespace

ReviewEntry* ReviewListState::Find(std::string_view key) {
  return FindEntry(entries, key);
}

const ReviewEntry* ReviewListState::Find(std::string_view key) const {
  return FindEntry(entries, key);
}

}  // namespace markwise
