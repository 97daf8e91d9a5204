#pragma once

#include <string>
#include <vector>

namespace markwise {

// A cell of an exported table: text as the page gave it, or a number the
// program wrote (a score, a fill); flagged cells are the ones to look at.
struct TableCell {
  std::string text;
  bool number = false;
  bool flagged = false;

  friend bool operator==(const TableCell&, const TableCell&) = default;
};

inline TableCell TextCell(std::string text, bool flagged = false) {
  return {std::move(text), false, flagged};
}
inline TableCell NumberCell(std::string text) {
  return {std::move(text), true, false};
}

// One sheet of an export: a header row and rows of cells.
struct AnswerTable {
  std::string name;  // the sheet name, or the part a CSV file name gets
  std::vector<std::string> header;
  std::vector<std::vector<TableCell>> rows;
};

}  // namespace markwise
