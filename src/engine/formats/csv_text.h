#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/formats/answer_table.h"

namespace markwise {

// One field as RFC 4180 writes it: quoted, with quotes doubled, when it holds
// a comma, a quote, CR or LF. A text cell beginning with '=', '+', '-', '@',
// a tab or CR gets a leading apostrophe first, so that no spreadsheet takes it
// for a formula (page names come from outside); numbers never do.
std::string CsvField(const TableCell& cell);

// The table as a CSV file: a UTF-8 byte-order mark, the header, one line per
// row, lines ended by CR LF.
std::string CsvText(const AnswerTable& table);

// The fields of CSV text, row by row: a byte-order mark at the start is
// skipped, quoted fields may hold commas, quotes doubled and line breaks;
// lines end with LF or CR LF; an empty last line is no row.
std::vector<std::vector<std::string>> ParseCsv(std::string_view text);

}  // namespace markwise
