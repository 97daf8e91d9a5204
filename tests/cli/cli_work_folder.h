#pragma once

// A scratch working folder for running markwise-cli and markwise-formgen as
// the operator runs them, with settings of its own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_child.h"

namespace markwise::clitest {

class CliWorkFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "markwise-cli-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    work = root / "work";
    // The user's own settings are never touched.
    ::setenv("MARKWISE_SETTINGS", (root / "settings.ini").c_str(), 1);
    MakeWorkFolder(work);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }

  // Runs in `folder` when one is given, else in the test's own.
  int Tool(const char* program, std::vector<std::string> words,
           const std::filesystem::path& folder = {}) {
    ToolRun run = RunTool(program, std::move(words), root, folder);
    out = std::move(run.out);
    err = std::move(run.err);
    return run.status;
  }
  int Run(std::vector<std::string> words, const std::filesystem::path& folder = {}) {
    return Tool(MARKWISE_CLI, std::move(words), folder);
  }
  int Formgen(std::vector<std::string> words) { return Tool(MARKWISE_FORMGEN, std::move(words)); }

  std::filesystem::path root, work;
  std::string out, err;
};

}  // namespace markwise::clitest
