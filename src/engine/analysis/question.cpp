/*
 * Maps question kinds to their stored names and back; ParseKind tries each kind's name in turn, so
 * an unknown text gives no kind.
 */
#include "engine/analysis/question.h"

namespace markwise {

std::string_view KindText(QuestionKind kind) {
  switch (kind) {
    case QuestionKind::kMany:
      return "many";
    case QuestionKind::kDigit:
      return "digit";
    case QuestionKind::kOne:
      break;
  }
  return "one";
}

std::optional<QuestionKind> ParseKind(std::string_view text) {
  for (QuestionKind kind : {QuestionKind::kOne, QuestionKind::kMany, QuestionKind::kDigit}) {
    if (text == KindText(kind)) return kind;
  }
  return std::nullopt;
}

}  // namespace markwise
