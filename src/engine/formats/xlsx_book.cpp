/*
 * Writes answer tables into an XLSX workbook through libxlsxwriter's constant-memory mode. The
 * book is built in a hidden ".part" file beside the target and renamed over it only after every
 * table was added and the book closed; otherwise the partial file is removed. One set of formats
 * and one SheetNames serve the whole book, so names stay unique across tables. AddTable splits
 * each table over as many sheets as rowLimit needs, writing rows strictly top to bottom as
 * constant-memory mode requires.
 */
#include "engine/formats/xlsx_book.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <set>

#include "engine/storage/folder_listing.h"

namespace markwise {

namespace {

// The longest sheet name spreadsheets accept.
constexpr std::size_t kSheetNameLimit = 31;
// Only the first rows are measured, so a huge table costs no full pass for widths.
constexpr std::size_t kWidthSample = 2000;  // rows looked at for column widths
// Column width bounds, in characters.
constexpr double kNarrowest = 6, kWidest = 50;
constexpr lxw_color_t kFlagColour = 0xFFEB9C;

// Bytes of the text up to `limit` characters of UTF-8.
std::string CutCharacters(const std::string& text, std::size_t limit) {
  // Counts UTF-8 lead bytes (anything but 10xxxxxx) and cuts just before the one that would be
  // character limit+1, so a multibyte character is never split; e.g. "héllo" with limit 2 returns
  // "hé". Text of at most limit characters comes back whole.
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == limit) {
      return text.substr(0, i);
    }
  }
  return text;
}

// Code points, not display width; continuation bytes are not counted.
std::size_t CharacterCount(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Shared by all tables of one book, so a later table cannot reuse an earlier sheet's name; names
// are compared upper-cased (ASCII only), since spreadsheets treat sheet names as case-insensitive.
class SheetNames {
 public:
  std::string Take(const std::string& wanted) {
    std::string name;
    for (char c : wanted) {
      name += std::string_view("[]:*?/\\").find(c) == std::string_view::npos ? c : '_';
    }
    while (!name.empty() && name.front() == '\'') name.erase(0, 1);
    if (name.empty()) name = "Sheet";
    std::string candidate = CutCharacters(name, kSheetNameLimit);
    // A clash adds " (2)", " (3)" and so on, cutting the base so the name still fits: a repeated
    // 31-character name becomes its first 27 characters plus " (2)".
    for (int n = 2; !taken_.insert(UpperAscii(candidate)).second; ++n) {
      const std::string suffix = " (" + std::to_string(n) + ")";
      candidate = CutCharacters(name, kSheetNameLimit - suffix.size()) + suffix;
    }
    return candidate;
  }

 private:
  std::set<std::string> taken_;
};

// Made once per book by MakeFormats; a null format means the library default.
struct Formats {
  lxw_format* text = nullptr;
  lxw_format* flagged = nullptr;
  lxw_format* flaggedNumber = nullptr;
  lxw_format* header = nullptr;
};

// The whole text must parse as a finite number: "", "12abc", "inf" and "nan" are refused, and so
// are a leading '+' or space, which from_chars does not accept.
std::optional<double> NumberOf(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

void WriteCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const TableCell& cell,
               const Formats& formats) {
  // Empty unflagged cells stay blank; an empty flagged cell is still written so its highlight
  // shows.
  if (cell.text.empty() && !cell.flagged) return;
  // A number cell whose text does not parse falls through and is stored as text.
  if (cell.number) {
    if (const std::optional<double> value = NumberOf(cell.text)) {
      worksheet_write_number(sheet, row, column, *value,
                             cell.flagged ? formats.flaggedNumber : nullptr);
      return;
    }
  }
  worksheet_write_string(sheet, row, column, cell.text.c_str(),
                         cell.flagged ? formats.flagged : formats.text);
}

// Width is the longest text plus 2, clamped to 6..50; a column whose longest entry is 3 characters
// gets 6. Each part sheet of a table gets the same widths, taken from the table's first rows.
void SetWidths(lxw_worksheet* sheet, const AnswerTable& table) {
  for (std::size_t c = 0; c < table.header.size(); ++c) {
    std::size_t widest = CharacterCount(table.header[c]);
    for (std::size_t r = 0; r < table.rows.size() && r < kWidthSample; ++r) {
      if (c < table.rows[r].size()) {
        widest = std::max(widest, CharacterCount(table.rows[r][c].text));
      }
    }
    const double width = std::clamp(static_cast<double>(widest) + 2, kNarrowest, kWidest);
    worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width,
                         nullptr);
  }
}

Status AddTable(lxw_workbook* book, const AnswerTable& table, std::size_t rowLimit,
                SheetNames& names, const Formats& formats) {
  // Row 0 of each sheet is the header, so a sheet holds rowLimit-1 data rows; the floor of 2 keeps
  // at least one row per sheet so the loop always advances. With rowLimit 3 and 5 rows the sheets
  // hold rows 0-1, 2-3 and 4.
  const std::size_t perSheet = std::max<std::size_t>(rowLimit, 2) - 1;
  std::size_t first = 0;
  int part = 1;
  // A do-while, so a table without rows still gets a sheet with its header.
  do {
    const std::string wanted = part == 1 ? table.name : table.name + " " + std::to_string(part);
    lxw_worksheet* sheet = workbook_add_worksheet(book, names.Take(wanted).c_str());
    if (sheet == nullptr) return Status::Failure("the sheet for " + table.name + " cannot be made");
    SetWidths(sheet, table);
    for (std::size_t c = 0; c < table.header.size(); ++c) {
      worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), table.header[c].c_str(),
                             formats.header);
    }
    worksheet_freeze_panes(sheet, 1, 0);
    const std::size_t end = std::min(table.rows.size(), first + perSheet);
    for (std::size_t r = first; r < end; ++r) {
      // Rows are numbered from 1 within each sheet, below the header.
      const auto row = static_cast<lxw_row_t>(r - first + 1);
      for (std::size_t c = 0; c < table.rows[r].size(); ++c) {
        WriteCell(sheet, row, static_cast<lxw_col_t>(c), table.rows[r][c], formats);
      }
    }
    first = end;
    ++part;
  } while (first < table.rows.size());
  return Status::Ok();
}

Formats MakeFormats(lxw_workbook* book) {
  Formats formats;
  formats.text = workbook_add_format(book);
  // The "@" text format keeps strings such as "007" from being read as numbers.
  format_set_num_format(formats.text, "@");
  formats.flagged = workbook_add_format(book);
  format_set_num_format(formats.flagged, "@");
  format_set_bg_color(formats.flagged, kFlagColour);
  // No number format here, so flagged numbers stay numbers.
  formats.flaggedNumber = workbook_add_format(book);
  format_set_bg_color(formats.flaggedNumber, kFlagColour);
  formats.header = workbook_add_format(book);
  format_set_bold(formats.header);
  format_set_num_format(formats.header, "@");
  return formats;
}

}  // namespace

Status WriteXlsxBook(const std::string& path, const std::vector<AnswerTable>& tables,
                     std::size_t rowLimit) {
  const std::filesystem::path target(path);
  // Kept in the target's own folder so the rename stays on one file system.
  const std::filesystem::path temporary =
      target.parent_path() / ("." + target.filename().string() + ".part");
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  lxw_workbook* book = workbook_new_opt(temporary.c_str(), &options);
  if (book == nullptr) return Status::Failure("the spreadsheet cannot be started");
  const Formats formats = MakeFormats(book);
  SheetNames names;
  Status added = Status::Ok();
  for (const AnswerTable& table : tables) {
    added = AddTable(book, table, rowLimit, names, formats);
    // The first failed table stops the book; it is still closed below so the library releases it.
    if (!added) break;
  }
  // The file is only written out here, so a write error shows up only now.
  const lxw_error closed = workbook_close(book);
  std::error_code error;
  if (!added || closed != LXW_NO_ERROR) {
    std::filesystem::remove(temporary, error);
    // A failed close reports the library's reason; a failed table keeps its own.
    return added ? Status::Failure(std::string("the spreadsheet cannot be written: ") +
                                   lxw_strerror(closed))
                 : added;
  }
  // Replaces an existing target, so a reader sees either the old book or the new one.
  std::filesystem::rename(temporary, target, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return Status::Failure("the spreadsheet cannot be put in place: " + error.message());
  }
  return Status::Ok();
}

}  // namespace markwise
