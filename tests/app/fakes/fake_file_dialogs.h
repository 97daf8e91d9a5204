#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/fakes/transcript.h"
#include "app/file_dialogs.h"

namespace markwise::fakes {

struct ShownDialog {
  bool save = false;  // the save dialog, else the open dialog
  FileDialogOptions options;
};

// File dialogs answered from a script of chosen paths and cancels, in order.
// A dialog with nothing scripted fails the test and counts as cancelled; so do
// choices left unused at the end.
class FakeFileDialogs final : public FileDialogs, public Recorder {
 public:
  explicit FakeFileDialogs(std::string name = "FileDialogs") : Recorder(std::move(name)) {}
  FakeFileDialogs(Transcript& shared, std::string name) : Recorder(std::move(name), shared) {}
  ~FakeFileDialogs() override {
    if (!script_.empty()) ADD_FAILURE() << name() << ": " << script_.size() << " choices unused";
  }

  std::vector<ShownDialog> shown;

  FakeFileDialogs& Choose(std::string path) {
    script_.emplace_back(std::move(path));
    return *this;
  }
  FakeFileDialogs& Cancel() {
    script_.emplace_back(std::nullopt);
    return *this;
  }

  std::optional<std::string> SaveFile(const FileDialogOptions& options) override {
    return Show(true, options);
  }
  std::optional<std::string> OpenFile(const FileDialogOptions& options) override {
    return Show(false, options);
  }
  // Answered from the same script as the file dialogs.
  std::optional<std::string> AskText(const std::string& title, const std::string&,
                                     const std::string& proposal) override {
    Record("AskText(" + title + ", " + proposal + ")");
    if (script_.empty()) {
      ADD_FAILURE() << name() << ": no answer scripted for " << title;
      return std::nullopt;
    }
    std::optional<std::string> answer = std::move(script_.front());
    script_.pop_front();
    return answer;
  }

 private:
  std::optional<std::string> Show(bool save, const FileDialogOptions& options) {
    Record(std::string(save ? "SaveFile(" : "OpenFile(") + options.initialFolder + ", " +
           options.fileName + ", " + options.filter + (options.mustExist ? ", must exist)" : ")"));
    shown.push_back(ShownDialog{save, options});
    if (script_.empty()) {
      ADD_FAILURE() << name() << ": no choice scripted for a " << (save ? "save" : "open")
                    << " dialog";
      return std::nullopt;
    }
    std::optional<std::string> choice = std::move(script_.front());
    script_.pop_front();
    return choice;
  }

  std::deque<std::optional<std::string>> script_;
};

}  // namespace markwise::fakes
