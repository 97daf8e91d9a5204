#pragma once

#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/storage/log_sink.h"
#include "engine/pipeline/operator_feedback.h"

namespace markwise {

// Every call the fakes below received, in order, across all of them:
// "log: <message>", "status <key>: <text>", "box: <text>", "show: <path>",
// "render". Lets a test check that a log line came before a message box.
using CallJournal = std::vector<std::string>;

class RecordingLog final : public LogSink {
 public:
  struct Line {
    std::string message;
    bool showInStatus;
  };

  explicit RecordingLog(CallJournal* journal = nullptr) : journal_(journal) {}

  void Write(std::string_view message, bool showInStatus) override {
    lines.push_back({std::string(message), showInStatus});
    if (journal_ != nullptr) journal_->push_back("log: " + std::string(message));
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> messages;
    for (const Line& line : lines) messages.push_back(line.message);
    return messages;
  }

  std::vector<Line> lines;

 private:
  CallJournal* journal_;
};

class RecordingStatusBar final : public StatusBar {
 public:
  explicit RecordingStatusBar(CallJournal* journal = nullptr) : journal_(journal) {}

  void SetPanelText(std::string_view key, std::string_view text) override {
    panels[std::string(key)] = std::string(text);
    history.emplace_back(std::string(key), std::string(text));
    if (journal_ != nullptr) {
      journal_->push_back("status " + std::string(key) + ": " + std::string(text));
    }
  }

  // The panel's present text; empty when it was never set.
  std::string Panel(const std::string& key) const {
    auto it = panels.find(key);
    return it == panels.end() ? std::string() : it->second;
  }

  std::map<std::string, std::string> panels;
  std::vector<std::pair<std::string, std::string>> history;

 private:
  CallJournal* journal_;
};

// Records every message box and answers from `answers` in order; when they
// run out, OK where offered, else No.
class ScriptedPrompt final : public Prompt {
 public:
  struct Box {
    std::string text;
    std::string title;
    PromptButtons buttons;
  };

  explicit ScriptedPrompt(CallJournal* journal = nullptr) : journal_(journal) {}

  PromptAnswer Ask(std::string_view text, std::string_view title, PromptButtons buttons) override {
    boxes.push_back({std::string(text), std::string(title), buttons});
    if (journal_ != nullptr) journal_->push_back("box: " + std::string(text));
    if (!answers.empty()) {
      const PromptAnswer answer = answers.front();
      answers.pop_front();
      return answer;
    }
    return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::No;
  }

  std::vector<Box> boxes;
  std::deque<PromptAnswer> answers;

 private:
  CallJournal* journal_;
};

class RecordingPageDisplay final : public PageDisplay {
 public:
  explicit RecordingPageDisplay(CallJournal* journal = nullptr) : journal_(journal) {}

  void ShowFile(std::string_view path) override {
    shownFiles.emplace_back(path);
    if (journal_ != nullptr) journal_->push_back("show: " + std::string(path));
  }
  void Render() override {
    ++renders;
    if (journal_ != nullptr) journal_->push_back("render");
  }

  // The file the view holds now; empty when none was given.
  std::string CurrentFile() const { return shownFiles.empty() ? std::string() : shownFiles.back(); }

  std::vector<std::string> shownFiles;
  int renders = 0;

 private:
  CallJournal* journal_;
};

}  // namespace markwise
