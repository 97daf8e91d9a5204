#pragma once

#include <QPointer>
#include <QWidget>

#include "engine/pipeline/operator_feedback.h"

namespace markwise {

inline constexpr const char* kDefaultMessageTitle = "Markwise";

// Message boxes (QMessageBox) over a parent window, with the title "Markwise"
// unless one is given. Escape answers Cancel where it is offered, else No.
class MessageBoxPrompt final : public Prompt {
 public:
  explicit MessageBoxPrompt(QWidget* parent = nullptr) : parent_(parent) {}

  PromptAnswer Ask(std::string_view text, std::string_view title, PromptButtons buttons) override;

 private:
  QPointer<QWidget> parent_;
};

}  // namespace markwise
