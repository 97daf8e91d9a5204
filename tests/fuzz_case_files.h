#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace markwise {

// The saved inputs of one fuzz target (tests/fuzz_cases/<target>/), in name
// order; files whose name starts with a dot or ends in .md are notes.
inline std::vector<std::filesystem::path> FuzzCaseFiles(const std::string& target) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path(MARKWISE_FUZZ_CASES) / target;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (!entry->is_regular_file() || name.starts_with('.') || name.ends_with(".md")) continue;
    files.push_back(entry->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

inline std::string FuzzCaseBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// gtest parameter names: letters, digits and underscores only.
inline std::string FuzzCaseTestName(const std::filesystem::path& file) {
  std::string name = file.filename().string();
  for (char& c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!plain) c = '_';
  }
  return name;
}

}  // namespace markwise
