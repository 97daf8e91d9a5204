/*
 * Deletes leftover atomic-write temporary files from one folder and counts them; errors never stop
 * it or reach the caller.
 */
#include "engine/storage/leftover_files.h"

#include <filesystem>
#include <system_error>

#include "engine/storage/atomic_file.h"

namespace markwise {

int RemoveLeftoverTempFiles(const std::string& folder) {
  namespace fs = std::filesystem;
  int removed = 0;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  // An error opening or advancing the iterator ends the loop and returns the count so far.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    if (!IsAtomicTempName(it->path().filename().string())) continue;
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    std::error_code removeError;
    if (fs::remove(it->path(), removeError)) ++removed;
  }
  return removed;
}

}  // namespace markwise
