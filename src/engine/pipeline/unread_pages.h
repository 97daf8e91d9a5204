#pragma once

#include <string>
#include <vector>

namespace markwise {

// Pages of a folder that no result speaks for: pages left unclassified or
// refused by a run, which the review offers to read by hand.
struct UnreadPages {
  std::vector<std::string> pages;           // file names, in listing order
  std::vector<std::string> splitDocuments;  // originals of split documents, left out
};

// The files of `folder` of a page type (by extension, as a run loads them)
// whose result file (the page's name with ".xml", ASCII case aside) is not
// beside them. A TIFF or PDF whose first page file ("{stem}-p001.tif", as a
// split names it) lies in `folder` or in one of `pageFolders` (where its pages
// went when they were accepted or rejected) is the original of a split
// document, not a page. Reads only.
UnreadPages FindUnreadPages(const std::string& folder,
                            const std::vector<std::string>& pageFolders = {});

}  // namespace markwise
