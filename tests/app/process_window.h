#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "engine/storage/clock.h"

namespace markwise {

// Every log line of a process-run test carries the same time.
struct FixedClock final : Clock {
  LocalTime Now() const override { return {2024, 5, 6, 10, 30, 0}; }
};

// The names in a folder, sorted; none for a folder that is gone.
inline std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    names.push_back(entry->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The lines of a log file written at FixedClock's time, without that time.
inline std::vector<std::string> LogLinesWithoutTimes(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line.substr(std::string("10:30:00 AM ").size()));
  }
  return lines;
}

}  // namespace markwise
