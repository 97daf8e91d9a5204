#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/formats/answer_table.h"

namespace markwise {

// A folder whose results are exported, under the name its rows show.
struct ExportSource {
  std::string label;        // "ProcessOut", "ProcessFinal"
  std::string folder;       // with a trailing '/'
  bool listUnread = false;  // the pages of `unread` get a "not read" row
  // Pages here without a result, and originals of split documents (whose
  // pages have rows of their own), as the caller found them.
  std::vector<std::string> unread;
  std::vector<std::string> splitOriginals;
};

struct ExportRequest {
  std::vector<ExportSource> sources;
  std::string profilesFolder;          // with a trailing '/'
  std::optional<std::string> profile;  // only this profile's results
  // For the flags of results written before flags were stored.
  std::int16_t fillThreshold = 50;
  std::int16_t unsureBand = 15;
  bool bubbleRows = true;  // build the bubbles tables (a row per bubble and page)
};

// What an export writes: per profile a table of answers (one row per page),
// a table of bubbles (one row per bubble with its fill) and, with a key, an
// item analysis; in the order the profiles first appear.
struct ExportBook {
  std::vector<AnswerTable> answers;
  std::vector<AnswerTable> bubbles;
  std::vector<AnswerTable> items;
  std::vector<std::string> notes;  // lines for the process log: files left out, and why
  std::size_t pages = 0;
};

// Reads the results of the sources (their .xml files, by name) and
// the profiles and keys they name, and builds the tables. Rows: page file,
// folder, profile, confidence, reviewed, flags, then each identity field, one
// column per question in question order, one per bubble in no question, then
// with a key the score, the maximum and per key question "right" or "wrong".
// With `listUnread`, each of a source's `unread` pages gets a row with the
// flag "not read" and each split original a note. Reads only:
// no result, page or profile is changed. `progress` hears (done, total) after
// every result.
ExportBook BuildExport(const ExportRequest& request,
                       const std::function<void(std::size_t, std::size_t)>& progress = {});

}  // namespace markwise
