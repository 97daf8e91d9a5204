#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/fakes/transcript.h"
#include "engine/pipeline/operator_feedback.h"

namespace markwise::fakes {

inline std::string Str(PromptButtons buttons) {
  switch (buttons) {
    case PromptButtons::Ok:
      return "Ok";
    case PromptButtons::YesNo:
      return "YesNo";
    case PromptButtons::YesNoCancel:
      return "YesNoCancel";
    case PromptButtons::YesNoDefaultNo:
      return "YesNoDefaultNo";
  }
  return "?";
}

struct AskedPrompt {
  std::string text;
  std::string title;
  PromptButtons buttons = PromptButtons::Ok;
};

// Message boxes answered from a script. A box with only OK is answered OK and
// takes nothing from the script; every question takes the next scripted answer.
// A question with no answer left fails the test and is answered Cancel (or No);
// so does an answer the box does not offer, and answers left unused at the end.
class FakePrompt final : public Prompt, public Recorder {
 public:
  explicit FakePrompt(std::string name = "Prompt") : Recorder(std::move(name)) {}
  FakePrompt(Transcript& shared, std::string name) : Recorder(std::move(name), shared) {}
  ~FakePrompt() override {
    if (!script_.empty()) ADD_FAILURE() << name() << ": " << script_.size() << " answers unused";
  }

  std::vector<AskedPrompt> asked;

  // Queues the answer to the next question.
  FakePrompt& Answer(PromptAnswer answer) {
    script_.push_back(answer);
    return *this;
  }
  std::string LastText() const { return asked.empty() ? "" : asked.back().text; }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const AskedPrompt& prompt : asked) texts.push_back(prompt.text);
    return texts;
  }

  PromptAnswer Ask(std::string_view text, std::string_view title, PromptButtons buttons) override {
    Record("Ask(" + Str(buttons) + (title.empty() ? "" : ", " + std::string(title)) + ": " +
           std::string(text) + ")");
    asked.push_back(AskedPrompt{std::string(text), std::string(title), buttons});
    if (buttons == PromptButtons::Ok) return PromptAnswer::Ok;
    const PromptAnswer fallback =
        buttons == PromptButtons::YesNoCancel ? PromptAnswer::Cancel : PromptAnswer::No;
    if (script_.empty()) {
      ADD_FAILURE() << name() << ": no answer scripted for \"" << text << "\"";
      return fallback;
    }
    const PromptAnswer answer = script_.front();
    script_.pop_front();
    if (answer == PromptAnswer::Ok ||
        (answer == PromptAnswer::Cancel && buttons != PromptButtons::YesNoCancel)) {
      ADD_FAILURE() << name() << ": the scripted answer is not offered by \"" << text << "\"";
      return fallback;
    }
    return answer;
  }

 private:
  std::deque<PromptAnswer> script_;
};

}  // namespace markwise::fakes
