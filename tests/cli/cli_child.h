#pragma once

// Running markwise-cli and markwise-formgen from a test, with their output in files.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/storage/work_folders.h"

extern char** environ;

namespace markwise::clitest {

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every entry of the folder, hidden ones included, sorted.
inline std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A working folder with its eight sub-folders, as the programs make it.
inline void MakeWorkFolder(const std::filesystem::path& work) {
  for (std::string_view name : kWorkFolderNames) std::filesystem::create_directories(work / name);
}

// A program started with its output in files.
class Child {
 public:
  // Runs in `folder` when one is given, else in the test's own.
  Child(std::vector<std::string> words, const std::filesystem::path& out,
        const std::filesystem::path& err, const std::filesystem::path& folder = {}) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    started_ = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool started() const { return started_; }
  pid_t pid() const { return pid_; }
  // The exit status; -1 when the program did not exit by itself.
  int Wait() {
    int status = 0;
    if (!started_ || waitpid(pid_, &status, 0) != pid_) return -1;
    started_ = false;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~Child() { Wait(); }

 private:
  pid_t pid_ = -1;
  bool started_ = false;
};

// What a program run to its end printed, and its exit status (-1 when it did
// not start or did not exit by itself).
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a program to its end, its output kept in `scratch`/out.txt and err.txt.
inline ToolRun RunTool(const char* program, std::vector<std::string> words,
                       const std::filesystem::path& scratch,
                       const std::filesystem::path& folder = {}) {
  words.insert(words.begin(), program);
  ToolRun run;
  {
    Child child(std::move(words), scratch / "out.txt", scratch / "err.txt", folder);
    if (!child.started()) return run;
    run.status = child.Wait();
  }
  run.out = ReadText(scratch / "out.txt");
  run.err = ReadText(scratch / "err.txt");
  return run;
}

}  // namespace markwise::clitest
