/*
 * Fakes of the status bar and the progress bar that write each call as a transcript line under the
 * control's name and keep the latest values for a test to read. The status bar starts with four
 * panels, all empty; a write to any other key is still recorded but fails the test and changes
 * nothing. The progress bar stores its maximum and value as given.
 */
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/fakes/transcript.h"
#include "engine/pipeline/operator_feedback.h"

namespace markwise::fakes {

// The status bar with its four panels; another panel key fails the test.
class FakeStatusBar final : public StatusBar, public Recorder {
 public:
  explicit FakeStatusBar(std::string name = "StatusBar") : Recorder(std::move(name)) {}
  FakeStatusBar(Transcript& shared, std::string name) : Recorder(std::move(name), shared) {}

  // std::less<> lets find take a string_view directly. SetPanelText never adds a key, so these
  // four stay the only panels.
  std::map<std::string, std::string, std::less<>> panels{
      {"File", ""}, {"Message", ""}, {"Progress", ""}, {"ElapsedTime", ""}};

  // The text a panel shows now.
  std::string Panel(std::string_view key) const {
    // An unknown key reads as empty text here without failing; only a write to one fails the test.
    const auto found = panels.find(key);
    return found != panels.end() ? found->second : "";
  }

  void SetPanelText(std::string_view key, std::string_view text) override {
    // The line is recorded before the key is checked, so a misspelt key still shows, as
    // "StatusBar1[Elapsed]=3 Files".
    Record("[" + std::string(key) + "]=" + std::string(text));
    const auto found = panels.find(key);
    if (found == panels.end()) {
      ADD_FAILURE() << name() << " has no panel \"" << key << "\"";
      return;
    }
    found->second = text;
  }
};

class FakeProgressBar final : public ProgressBar, public Recorder {
 public:
  explicit FakeProgressBar(std::string name = "ProgressBar") : Recorder(std::move(name)) {}
  FakeProgressBar(Transcript& shared, std::string name) : Recorder(std::move(name), shared) {}

  // Neither setter compares value with maximum, so a test sees exactly what the code sent.
  int maximum = 100;
  int value = 0;

  void SetMaximum(int to) override {
    Record("Maximum=" + std::to_string(to));
    maximum = to;
  }
  void SetValue(int to) override {
    Record("Value=" + std::to_string(to));
    value = to;
  }
};

}  // namespace markwise::fakes
