#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace markwise {

// How the marks of a question make an answer: one label, any set of labels,
// or one digit of an identity number joined with the other digits of its
// field.
enum class QuestionKind { kOne, kMany, kDigit };

// "one", "many", "digit" as stored in profiles.
std::string_view KindText(QuestionKind kind);
std::optional<QuestionKind> ParseKind(std::string_view text);

// A group of a profile's bubbles read as one answer.
struct Question {
  std::string name;  // "Q1", "ID digit 3"
  QuestionKind kind = QuestionKind::kOne;
  std::string field;                 // the identity field a digit belongs to; empty otherwise
  std::vector<std::size_t> bubbles;  // positions in the profile's bubble list, in label order
  std::vector<std::string> labels;   // one per bubble: "A", "7", free text

  friend bool operator==(const Question&, const Question&) = default;
};

}  // namespace markwise
