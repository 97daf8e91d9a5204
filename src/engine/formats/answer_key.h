#pragma once

#include <pugixml.hpp>

#include <optional>
#include <string>
#include <vector>

#include "engine/analysis/expected.h"
#include "engine/analysis/page_answers.h"
#include "engine/analysis/profile.h"

namespace markwise {

// The right answer of one question and what it is worth.
struct KeyEntry {
  std::string question;
  std::vector<std::string> correct;  // "A|C": any one of them for a one-answer
                                     // question, exactly that set for several answers
  double points = 1;                 // may be negative

  friend bool operator==(const KeyEntry&, const KeyEntry&) = default;
};

struct AnswerKey {
  std::vector<KeyEntry> entries;   // in file order
  std::vector<std::string> notes;  // lines that were skipped, and why
};

// A key file (Profiles/NAME.key.csv): a header row "question,correct,points",
// then one row per question. A row without a question name, or whose points
// are not a number, is skipped with a note; points left empty are 1.
AnswerKey ParseAnswerKey(std::string_view text);
std::string FormatAnswerKey(const std::vector<KeyEntry>& entries);

// Profiles/NAME.key.csv beside the profile file "Profiles/NAME.bsp".
std::string KeyPathOf(const std::string& profilesFolder, const std::string& profileName);

// Reads the key file; none when there is no such file, the reason when it
// cannot be read.
Expected<std::optional<AnswerKey>> ReadAnswerKey(const std::string& path);

// The key a page marked as the key gives: every question that is not a digit
// and not blank, its marked labels correct, one point each.
std::vector<KeyEntry> KeyFromAnswers(const Profile& profile,
                                     const std::vector<QuestionAnswer>& answers);

// How one page does against the key.
struct Score {
  double points = 0;
  double maximum = 0;  // the sum of the positive points of the key's questions
  // One per key entry: right, or not (wrong or blank); none when the profile
  // has no question of that name.
  std::vector<std::optional<bool>> right;
};

// A one-answer (or digit) question is right when exactly one label is marked
// and it is one of the correct ones; a several-answers question when the
// marked set equals the correct set.
Score ScoreOf(const AnswerKey& key, const Profile& profile,
              const std::vector<QuestionAnswer>& answers);

// "3", "-0.5", "2.25": a number as the export and the key file write it.
std::string PointsText(double points);

}  // namespace markwise
