#pragma once

#include <functional>
#include <string_view>

namespace markwise {

// What the operator sees of an engine operation. The app layer implements
// these with its status bar, progress bar and message boxes; tests with fakes.

// Status-bar panels are found by key: "File", "Message", "Progress", "ElapsedTime".
struct StatusBar {
  virtual void SetPanelText(std::string_view key, std::string_view text) = 0;
  virtual ~StatusBar() = default;
};

struct ProgressBar {
  virtual void SetMaximum(int maximum) = 0;
  virtual void SetValue(int value) = 0;
  virtual ~ProgressBar() = default;
};

// YesNoDefaultNo: Yes and No with No the default, for a step that cannot be
// undone, so that Enter pressed in haste changes nothing.
enum class PromptButtons { Ok, YesNo, YesNoCancel, YesNoDefaultNo };
enum class PromptAnswer { Ok, Yes, No, Cancel };

// A modal message box. An empty title means the program's default title.
struct Prompt {
  virtual PromptAnswer Ask(std::string_view text, std::string_view title,
                           PromptButtons buttons) = 0;
  virtual ~Prompt() = default;
};

// The part of the page view that loading a page drives.
struct PageDisplay {
  virtual void ShowFile(std::string_view path) = 0;
  virtual void Render() = 0;
  virtual ~PageDisplay() = default;
};

// The status bar's "Message" panel as the place a log shows its lines; none
// for null.
inline std::function<void(std::string_view)> MessagePanel(StatusBar* status) {
  if (status == nullptr) return {};
  return [status](std::string_view text) { status->SetPanelText("Message", text); };
}

// Stand-ins for callers that show nothing (batch tools, tests).
struct NullStatusBar final : StatusBar {
  void SetPanelText(std::string_view, std::string_view) override {}
};
struct NullProgressBar final : ProgressBar {
  void SetMaximum(int) override {}
  void SetValue(int) override {}
};
struct NullPageDisplay final : PageDisplay {
  void ShowFile(std::string_view) override {}
  void Render() override {}
};
// Answers every message box with OK (or No where OK is not offered).
struct SilentPrompt final : Prompt {
  PromptAnswer Ask(std::string_view, std::string_view, PromptButtons buttons) override {
    return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::No;
  }
};

}  // namespace markwise
