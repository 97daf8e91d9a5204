/*
 * Writes an AnswerTable as CSV text and reads CSV text back into rows of strings. CsvText turns
 * the header names into text cells and sends every cell through CsvField, so the header gets the
 * same formula guard and quoting as the rows. ParseCsv is one pass with a quoted flag that undoes
 * the quoting, but it keeps a guard apostrophe as part of the field.
 */
#include "engine/formats/csv_text.h"

namespace markwise {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool LooksLikeFormula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

}  // namespace

std::string CsvField(const TableCell& cell) {
  // Example: the text cell =SUM(A1) becomes '=SUM(A1), while a number cell such as -3 stays as it
  // is.
  std::string text = !cell.number && LooksLikeFormula(cell.text) ? "'" + cell.text : cell.text;
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    // Each quote is doubled, so the text a,"b" is written as "a,""b""".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string CsvText(const AnswerTable& table) {
  std::string text(kByteOrderMark);
  const auto line = [&text](const std::vector<TableCell>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) text += ',';
      text += CsvField(cells[i]);
    }
    text += "\r\n";
  };
  std::vector<TableCell> header;
  for (const std::string& name : table.header) header.push_back(TextCell(name));
  line(header);
  for (const std::vector<TableCell>& row : table.rows) line(row);
  return text;
}

std::vector<std::vector<std::string>> ParseCsv(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  bool any = false;  // the current row has begun
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        quoted = false;
      }
      continue;
    }
    // Set for every character read outside quotes, so a line break ends a row even when nothing
    // comes before it: the text a\n\nb gives the rows [a], [""] and [b].
    any = true;
    if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(std::move(field));
      field.clear();
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      row.push_back(std::move(field));
      field.clear();
      rows.push_back(std::move(row));
      row.clear();
      any = false;
    } else {
      field += c;
    }
  }
  // Text that ends without a line break, or inside an unclosed quote, still gives its last row;
  // text that ends in a line break leaves any false and adds nothing.
  if (any || quoted) {
    row.push_back(std::move(field));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace markwise
