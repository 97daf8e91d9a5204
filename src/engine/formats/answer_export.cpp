/*
 * Builds the export tables from result XML files. BuildExport first lists every source's .xml
 * files (sorted within each source), then loads each one and sends it, by its Profile attribute,
 * to a Sheet that is started the first time that profile is seen. ProfileShelf reads each profile
 * and its key only once and caches them, adding a note for each problem it finds. AddPage appends
 * one answers row (and, on request, one bubble row per Verariz entry) and, when there is a key,
 * adds to the per-question counts that ItemTable later turns into shares of pages. Finally the
 * tables are moved into the book in the order the profiles first appeared, and unread pages get
 * rows of their own.
 */
#include "engine/formats/answer_export.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "engine/analysis/page_answers.h"
#include "engine/formats/answer_key.h"
#include "engine/formats/form_result.h"
#include "engine/formats/profile_file.h"
#include "engine/formats/result_marks.h"
#include "engine/formats/result_rethreshold.h"
#include "engine/storage/folder_listing.h"

namespace markwise {

namespace {

// Used both as the name of the separate table for unread pages and as the flag text of every
// unread row.
constexpr std::string_view kNotRead = "not read";
// The six leading columns of every answers row, in the order PageCells fills them; unread rows and
// the empty fallback table use them too.
const std::vector<std::string> kPageColumns = {"page",       "folder",   "profile",
                                               "confidence", "reviewed", "flags"};

// Held through a shared_ptr to const, so the shelf's cache and every sheet of that profile refer
// to one copy.
struct ProfileEntry {
  Profile profile;
  std::optional<AnswerKey> key;
};

// Counts for the item analysis of one key question.
struct ItemCounts {
  // A page counts toward right only when its key entry was right, and toward blank when the
  // question was blank; chosen counts one for each label a page marked, so a page with two marks
  // adds to two labels.
  std::size_t right = 0, blank = 0;
  std::map<std::string, std::size_t> chosen;
};

// The state of one profile's tables. StartSheet fixes the column layout (fields, then questions,
// then loose), and AddPage fills it page by page. items has one ItemCounts per key entry, and
// pages is the divisor of every share in ItemTable.
struct Sheet {
  std::shared_ptr<const ProfileEntry> entry;
  std::vector<std::string> fields;
  std::vector<std::size_t> questions;  // the non-digit questions, by index
  std::vector<std::size_t> loose;      // bubbles in no question
  // Indexed like profile.Verariz; an entry that no question lists keeps empty strings, which is
  // how StartSheet finds the loose ones.
  std::vector<std::pair<std::string, std::string>> bubbleQuestion;  // (question, label) per bubble
  AnswerTable answers, bubbles;
  std::vector<ItemCounts> items;  // per key entry
  std::size_t pages = 0;
};

// Three decimals of count/total: 7 of 20 gives "0.350". A zero total gives "0.000" instead of a
// division by zero.
std::string ShareText(std::size_t count, std::size_t total) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f",
                total == 0 ? 0.0 : static_cast<double>(count) / static_cast<double>(total));
  return buffer;
}

// Digit questions add only their field, each field once in the order first seen, so several digit
// questions of one field share one column; every other question gets a column of its own.
std::unique_ptr<Sheet> StartSheet(const std::shared_ptr<const ProfileEntry>& entry,
                                  bool bubbleRows) {
  auto sheet = std::make_unique<Sheet>();
  const Profile& profile = entry->profile;
  sheet->entry = entry;
  sheet->answers.name = profile.Name;
  sheet->answers.header = kPageColumns;
  sheet->bubbleQuestion.resize(profile.Verariz.size());
  for (std::size_t q = 0; q < profile.questions.size(); ++q) {
    const Question& question = profile.questions[q];
    for (std::size_t k = 0; k < question.bubbles.size(); ++k) {
      // k indexes both question.bubbles and question.labels, so the two are taken to be the same
      // length; if two questions list the same index, the later one wins.
      sheet->bubbleQuestion[question.bubbles[k]] = {question.name, question.labels[k]};
    }
    if (question.kind != QuestionKind::kDigit) {
      sheet->questions.push_back(q);
    } else if (std::find(sheet->fields.begin(), sheet->fields.end(), question.field) ==
               sheet->fields.end()) {
      sheet->fields.push_back(question.field);
    }
  }
  for (std::size_t i = 0; i < profile.Verariz.size(); ++i) {
    if (sheet->bubbleQuestion[i].first.empty()) sheet->loose.push_back(i);
  }
  std::vector<std::string>& header = sheet->answers.header;
  header.insert(header.end(), sheet->fields.begin(), sheet->fields.end());
  for (std::size_t q : sheet->questions) header.push_back(profile.questions[q].name);
  for (std::size_t i : sheet->loose) header.push_back(profile.Verariz[i].Name);
  // The score, maximum and per-entry columns follow the key's entry order, and items is sized to
  // match, so AddScore can index both by e.
  if (entry->key) {
    header.emplace_back("score");
    header.emplace_back("maximum");
    for (const KeyEntry& key : entry->key->entries) header.push_back(key.question + " right");
    sheet->items.resize(entry->key->entries.size());
  }
  // Without bubbleRows the bubbles table keeps an empty name and header.
  if (bubbleRows) {
    sheet->bubbles.name = profile.Name + " bubbles";
    sheet->bubbles.header = {"page",  "folder", "profile", "question",
                             "label", "bubble", "checked", "fill"};
  }
  return sheet;
}

// A missing attribute reads as an empty string in pugixml, so the cell is simply empty; the flags
// cell is marked only when there are flags.
std::vector<TableCell> PageCells(const std::string& page, const std::string& folder,
                                 pugi::xml_node root, const std::string& flags) {
  return {TextCell(page),
          TextCell(folder),
          TextCell(root.attribute("Profile").value()),
          NumberCell(root.attribute("Confidence").value()),
          NumberCell(root.attribute("Reviewed").value()),
          TextCell(flags, !flags.empty())};
}

// An entry with no result from ScoreOf gives an empty cell; true gives "right" and false gives
// "wrong", and false covers blank answers too.
void AddScore(Sheet& sheet, const std::vector<QuestionAnswer>& answers,
              std::vector<TableCell>& row) {
  const AnswerKey& key = *sheet.entry->key;
  const Profile& profile = sheet.entry->profile;
  const Score score = ScoreOf(key, profile, answers);
  row.push_back(NumberCell(PointsText(score.points)));
  row.push_back(NumberCell(PointsText(score.maximum)));
  for (std::size_t e = 0; e < key.entries.size(); ++e) {
    row.push_back(TextCell(!score.right[e] ? "" : *score.right[e] ? "right" : "wrong"));
    const auto question =
        std::find_if(profile.questions.begin(), profile.questions.end(),
                     [&](const Question& q) { return q.name == key.entries[e].question; });
    // A key question the profile lacks still has its cell but adds nothing to the item counts.
    if (question == profile.questions.end()) continue;
    // answers is indexed like profile.questions, which ScoreOf also relies on.
    const QuestionAnswer& answer =
        answers[static_cast<std::size_t>(question - profile.questions.begin())];
    ItemCounts& counts = sheet.items[e];
    counts.right += score.right[e].value_or(false) ? 1U : 0U;
    counts.blank += answer.blank ? 1U : 0U;
    for (std::size_t k : answer.marked) ++counts.chosen[question->labels[k]];
  }
}

// marks must have at least as many entries as profile.Verariz. Loose entries get empty question
// and label cells, and the fill cell is empty when the mark has no fillTenths.
void AddBubbleRows(Sheet& sheet, const std::string& page, const std::string& folder,
                   const std::vector<BubbleMark>& marks) {
  const Profile& profile = sheet.entry->profile;
  for (std::size_t i = 0; i < profile.Verariz.size(); ++i) {
    const auto& [question, label] = sheet.bubbleQuestion[i];
    sheet.bubbles.rows.push_back(
        {TextCell(page), TextCell(folder), TextCell(profile.Name), TextCell(question),
         TextCell(label), TextCell(profile.Verariz[i].Name),
         NumberCell(marks[i].checked ? "1" : "0"),
         marks[i].fillTenths ? NumberCell(FillText(*marks[i].fillTenths)) : TextCell("")});
  }
}

// A stored Flags attribute is used as it is; only a result without one has its flags computed from
// the marks, using the request's threshold and band.
void AddPage(Sheet& sheet, const ExportRequest& request, const std::string& page,
             const std::string& folder, pugi::xml_node root) {
  const Profile& profile = sheet.entry->profile;
  const std::vector<BubbleMark> marks = BubbleMarksOf(root, profile);
  const std::vector<QuestionAnswer> answers = AnswersOf(profile, marks);
  const pugi::xml_attribute stored = root.attribute("Flags");
  // Only the exact value "1" counts as reviewed.
  const bool reviewed = std::string_view(root.attribute("Reviewed").value()) == "1";
  const std::string flags =
      stored ? std::string(stored.value())
             : PageFlags(answers, marks,
                         {request.fillThreshold, request.unsureBand, reviewed, FitFailed(root)});
  std::vector<TableCell> row = PageCells(page, folder, root, flags);
  const std::vector<FieldValue> fields = FieldValues(profile, answers);
  // A field the page has no value for gives an empty cell; digits that contain '_' or '*' are
  // marked.
  for (const std::string& name : sheet.fields) {
    const auto value = std::find_if(fields.begin(), fields.end(),
                                    [&](const FieldValue& f) { return f.field == name; });
    const std::string digits = value == fields.end() ? "" : value->digits;
    row.push_back(TextCell(digits, digits.find_first_of("_*") != std::string::npos));
  }
  for (std::size_t q : sheet.questions) {
    const QuestionAnswer& answer = answers[q];
    // Blank and multi-mark answers are marked.
    row.push_back(TextCell(AnswerText(profile.questions[q], answer), answer.blank || answer.multi));
  }
  for (std::size_t i : sheet.loose) row.push_back(NumberCell(marks[i].checked ? "1" : "0"));
  if (sheet.entry->key) AddScore(sheet, answers, row);
  sheet.answers.rows.push_back(std::move(row));
  if (request.bubbleRows) AddBubbleRows(sheet, page, folder, marks);
  // Counts only this sheet's pages, so each profile's shares are taken over its own pages.
  ++sheet.pages;
}

// The label columns are the union of the key questions' labels, in key order and then label order,
// each listed once. For example, key questions with labels A B C D and T F give the columns A B C
// D T F, and a question that has no T shows 0.000 under T. Called only for sheets that have a key.
AnswerTable ItemTable(const Sheet& sheet) {
  AnswerTable table;
  table.name = sheet.entry->profile.Name + " items";
  table.header = {"question", "right", "blank"};
  std::vector<std::string> labels;
  for (const KeyEntry& entry : sheet.entry->key->entries) {
    for (const Question& question : sheet.entry->profile.questions) {
      // A key question the profile does not have adds no labels, but it still gets a row, with all
      // counts at zero.
      if (question.name != entry.question) continue;
      for (const std::string& label : question.labels) {
        if (std::find(labels.begin(), labels.end(), label) == labels.end()) {
          labels.push_back(label);
        }
      }
    }
  }
  table.header.insert(table.header.end(), labels.begin(), labels.end());
  const std::vector<KeyEntry>& entries = sheet.entry->key->entries;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    const ItemCounts& counts = sheet.items[e];
    std::vector<TableCell> row = {TextCell(entries[e].question),
                                  NumberCell(ShareText(counts.right, sheet.pages)),
                                  NumberCell(ShareText(counts.blank, sheet.pages))};
    for (const std::string& label : labels) {
      const auto chosen = counts.chosen.find(label);
      row.push_back(
          NumberCell(ShareText(chosen == counts.chosen.end() ? 0 : chosen->second, sheet.pages)));
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

std::string Noted(const std::string& profile, const std::string& note) {
  std::string line = profile;
  line.append(": ").append(note);
  return line;
}

// notes_ refers to the caller's vector (the book's notes), so the shelf must not outlive it. Every
// name is looked up at most once: a failed read is cached too, as its fallback entry.
class ProfileShelf {
 public:
  ProfileShelf(const std::string& folder, std::vector<std::string>& notes)
      : folder_(folder), notes_(notes) {}

  // The profile of that name, or one made from the result's marks when the
  // profile cannot be read.
  std::shared_ptr<const ProfileEntry> Find(const std::string& name, pugi::xml_node root) {
    const auto found = entries_.find(name);
    if (found != entries_.end()) return found->second;
    auto entry = std::make_shared<ProfileEntry>();
    // The folder is joined without a separator, so it must end with '/'.
    std::string path = folder_;
    path.append(name).append(".bsp");
    Expected<Profile> profile = ReadProfileFile(path);
    if (profile) {
      entry->profile = std::move(*profile);
      for (const std::string& note : entry->profile.questionNotes) {
        notes_.push_back(Noted(name, note));
      }
      // A key is looked for only when the profile could be read. No key file means no key and no
      // note, an unreadable file gives a note, and a key that was read brings its own notes.
      Expected<std::optional<AnswerKey>> key = ReadAnswerKey(KeyPathOf(folder_, name));
      if (!key) {
        notes_.push_back(key.error());
      } else if (*key) {
        entry->key = std::move(**key);
        for (const std::string& note : entry->key->notes) notes_.push_back(Noted(name, note));
      }
    } else {
      notes_.push_back("Profile " + name + " cannot be read (" + profile.error() +
                       "): its results are exported bubble by bubble.");
      // The fallback is built from the first result that names this profile; later results of that
      // name reuse it, with no key.
      entry->profile = ProfileOfMarks(root);
      entry->profile.Name = name;
    }
    entries_.emplace(name, entry);
    return entry;
  }

 private:
  std::string folder_;
  std::vector<std::string>& notes_;
  std::map<std::string, std::shared_ptr<const ProfileEntry>> entries_;
};

}  // namespace

// Listing every file before loading any gives progress its total. progress hears each listed file,
// including those that fail to load or are filtered out by profile, although only added pages
// count toward book.pages.
ExportBook BuildExport(const ExportRequest& request,
                       const std::function<void(std::size_t, std::size_t)>& progress) {
  ExportBook book;
  ProfileShelf shelf(request.profilesFolder, book.notes);
  std::vector<std::unique_ptr<Sheet>> sheets;
  std::map<std::string, Sheet*> byProfile;
  std::vector<std::pair<std::string, std::string>> unread;  // (page, folder label)
  std::vector<std::pair<const ExportSource*, std::string>> results;
  for (const ExportSource& source : request.sources) {
    std::vector<std::string> files = ListFilesWithExtension(source.folder, "xml", Links::Leave);
    // Sorted within each source only; the sources stay in request order.
    std::sort(files.begin(), files.end());
    for (std::string& file : files) results.emplace_back(&source, std::move(file));
    // Unread pages and split notes are taken only from sources with listUnread set.
    if (source.listUnread) {
      std::vector<std::string> pages = source.unread;
      std::sort(pages.begin(), pages.end());
      for (std::string& page : pages) unread.emplace_back(std::move(page), source.label);
      for (const std::string& original : source.splitOriginals) {
        book.notes.push_back(original + ": split into pages, which have rows of their own");
      }
    }
  }
  std::size_t done = 0;
  for (const auto& [source, file] : results) {
    pugi::xml_document document;
    const Expected<pugi::xml_node> root = LoadResultDocument(source->folder + file, document);
    if (progress) progress(++done, results.size());
    if (!root) {
      book.notes.push_back(root.error() + " Left out of the export.");
      continue;
    }
    const std::string profile = root->attribute("Profile").value();
    if (request.profile && *request.profile != profile) continue;
    // A reference into the map: the first lookup of a profile inserts a nullptr, which is then
    // replaced by the new sheet.
    Sheet*& sheet = byProfile[profile];
    if (sheet == nullptr) {
      sheets.push_back(StartSheet(shelf.Find(profile, *root), request.bubbleRows));
      sheet = sheets.back().get();
    }
    AddPage(*sheet, request, root->attribute("Image").value(), source->label, *root);
    ++book.pages;
  }
  // sheets were created in the order profiles first appeared, which gives the book's table order.
  for (const std::unique_ptr<Sheet>& sheet : sheets) {
    book.answers.push_back(std::move(sheet->answers));
    if (request.bubbleRows) book.bubbles.push_back(std::move(sheet->bubbles));
    if (sheet->entry->key) book.items.push_back(ItemTable(*sheet));
  }
  if (!unread.empty()) {
    // With exactly one answers table, unread rows join it; with none or several, a separate "not
    // read" table gets them. For example, two profiles give a third table named "not read".
    if (book.answers.size() != 1) {
      book.answers.push_back({std::string(kNotRead), kPageColumns, {}});
    }
    AnswerTable& table = book.answers.size() == 1 ? book.answers.front() : book.answers.back();
    for (const auto& [page, folder] : unread) {
      std::vector<TableCell> row = {TextCell(page), TextCell(folder),
                                    TextCell(""),   TextCell(""),
                                    TextCell(""),   TextCell(std::string(kNotRead), true)};
      // Pads the row with default cells to the table's width, since a profile's table has more
      // columns than the six page columns.
      row.resize(table.header.size());
      table.rows.push_back(std::move(row));
      ++book.pages;
    }
  }
  // With no results and no unread pages the book still holds one empty "answers" table.
  if (book.answers.empty()) book.answers.push_back({"answers", kPageColumns, {}});
  return book;
}

}  // namespace markwise
