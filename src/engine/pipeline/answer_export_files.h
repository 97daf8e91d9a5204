#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/formats/answer_export.h"
#include "engine/storage/settings.h"
#include "engine/storage/work_folders.h"

namespace markwise {

// The folders an export may read, as the operator names them.
enum class ExportFolder { kProcessOut, kProcessFinal };

// What the operator chooses for an export, in the command line or the window.
struct ExportChoices {
  std::vector<ExportFolder> from{ExportFolder::kProcessOut, ExportFolder::kProcessFinal};
  std::optional<std::string> profile;  // only this profile's results; all when none
  std::string out;                     // FILE.csv or FILE.xlsx
  bool longTable = false;  // with CSV, also FILE-long.csv, one row per bubble (XLSX always has it)
};

enum class ExportFormat { kCsv, kXlsx };

// The format the output file's extension names, ASCII case aside; none for
// any other extension.
std::optional<ExportFormat> ExportFormatOf(const std::string& out);

// "ProcessOut", "ProcessFinal" or both, comma separated, ASCII case aside;
// none for an empty list or another word.
std::optional<std::vector<ExportFolder>> ExportFoldersOf(const std::string& list);

// The engine's request for the choices in the working folder `folders`.
ExportRequest ExportRequestOf(const ExportChoices& choices, const WorkFolders& folders,
                              const AppSettings& settings);

// What an export wrote, and what it could not.
struct ExportOutcome {
  std::size_t pages = 0;
  std::vector<std::string> written;   // the files, in the order written
  std::vector<std::string> failures;  // "PATH not written: reason", one per file
  std::vector<std::string> notes;     // lines for the process log: pages left out, and why
  bool Succeeded() const { return failures.empty(); }
};

// Builds the tables and writes them: XLSX as one book (the answers, the item
// analyses, the bubbles), whole or not at all; CSV as FILE.csv for a single
// profile or FILE-NAME.csv each, FILE-items.csv with a key, FILE-long.csv
// with `longTable`. A CSV file that cannot be written does not stop the
// others. Reads results and profiles only. `progress` hears (done, total)
// after every result.
ExportOutcome ExportAnswers(const ExportChoices& choices, const WorkFolders& folders,
                            const AppSettings& settings,
                            const std::function<void(std::size_t, std::size_t)>& progress = {});

}  // namespace markwise
