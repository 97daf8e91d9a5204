/*
 * Sorts the page-type files of a folder that have no result file beside them into pages to read by
 * hand and originals of split documents. FindUnreadPages lists the folder once and keeps the names
 * in a set ordered by NameLess for lookups. For each page without a result, IsSplitOriginal checks
 * whether the page's first split page lies beside it or in one of the page folders.
 */
#include "engine/pipeline/unread_pages.h"

#include <set>

#include "engine/formats/form_result.h"
#include "engine/pipeline/document_splitting.h"
#include "engine/pipeline/page_loading.h"
#include "engine/storage/file_moves.h"
#include "engine/storage/folder_listing.h"

namespace markwise {

namespace {

// The page counts whose first page names differ: up to 999 pages the number
// has three digits, from 1000 on four.
constexpr int kThreeDigitPages = 1;
// Every count below 1000 gives the same three-digit first page name, so trying 1 and 1000 covers
// both name forms.
constexpr int kFourDigitPages = 1000;

bool IsSplitOriginal(const std::string& name, const std::set<std::string, NameLess>& beside,
                     const std::vector<std::string>& pageFolders) {
  // Only a document format can be split, so any other page is read as a page.
  if (!DocumentFormatOf(name)) return false;
  for (const int count : {kThreeDigitPages, kFourDigitPages}) {
    const std::string first = PageFileName(name, 1, count);
    if (beside.count(first) != 0) return true;
    for (const std::string& folder : pageFolders) {
      if (RegularFileExists(folder + first)) return true;
    }
  }
  return false;
}

}  // namespace

UnreadPages FindUnreadPages(const std::string& folder,
                            const std::vector<std::string>& pageFolders) {
  const std::vector<std::string> files = ListNormalFiles(folder);
  const std::set<std::string, NameLess> names(files.begin(), files.end());
  UnreadPages unread;
  for (const std::string& file : files) {
    // The result name is looked up through the set's NameLess ordering, so a result differing only
    // in ASCII case still counts as present.
    if (!PageFormatOf(file) || names.count(ResultFileName(file)) != 0) continue;
    if (IsSplitOriginal(file, names, pageFolders)) {
      unread.splitDocuments.push_back(file);
    } else {
      unread.pages.push_back(file);
    }
  }
  return unread;
}

}  // namespace markwise
