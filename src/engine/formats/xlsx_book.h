#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/analysis/expected.h"
#include "engine/formats/answer_table.h"

namespace markwise {

// Rows a sheet of a spreadsheet file holds, its header included.
inline constexpr std::size_t kXlsxRowLimit = 1048576;

// Writes the tables as the sheets of an XLSX file, whole or not at all: each
// with its header frozen, columns as wide as their text (within reason),
// flagged cells highlighted, text cells stored as text (so "007" stays
// "007") and number cells as numbers. A table longer than `rowLimit` rows
// (header included) continues on further sheets, "NAME 2", "NAME 3", each
// with the header again. Sheet names lose the characters spreadsheets refuse
// and are cut to 31 characters, a repeated name numbered.
Status WriteXlsxBook(const std::string& path, const std::vector<AnswerTable>& tables,
                     std::size_t rowLimit = kXlsxRowLimit);

}  // namespace markwise
