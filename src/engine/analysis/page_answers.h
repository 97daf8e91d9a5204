#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/analysis/profile.h"

namespace markwise {

// One bubble of a profile as a result holds it.
struct BubbleMark {
  bool checked = false;
  std::optional<std::int32_t> fillTenths;  // none in results written before fills were stored
};

// What the marks of one question say.
struct QuestionAnswer {
  std::vector<std::size_t> marked;  // positions within the question, in label order
  bool blank = false;               // nothing marked
  bool multi = false;               // more than one mark where one answer is asked for
};

// Answers for every question of the profile; `marks` holds one entry per
// profile bubble (a bubble the result lacks counts as not marked).
std::vector<QuestionAnswer> AnswersOf(const Profile& profile, const std::vector<BubbleMark>& marks);

// The answer as a cell: the marked label; several labels joined by '|' for a
// several-answers question; "*" for several marks where one is asked for;
// empty when blank.
std::string AnswerText(const Question& question, const QuestionAnswer& answer);

// An identity field: the name and its digits in question order, "_" for a
// blank digit and "*" for a digit marked more than once.
struct FieldValue {
  std::string field;
  std::string digits;
};
std::vector<FieldValue> FieldValues(const Profile& profile,
                                    const std::vector<QuestionAnswer>& answers);

// A fill the operator should look at: from `band` points below the threshold
// up to half as many above it, both ends included (35.0-57.5 at 50 and 15).
bool IsUnsure(std::int32_t fillTenths, std::int16_t fillThreshold, std::int16_t band);

// The page's exceptions, in this order: "blank" (a question with no mark),
// "multi" (several marks in a one-answer or digit question), "unsure" (a bubble
// with an unsure fill; never on a reviewed page, whose marks the operator has
// decided) and "fit" (the registration's check failed); joined by commas,
// empty when there are none.
struct FlagInputs {
  std::int16_t fillThreshold = 50;
  std::int16_t unsureBand = 15;
  bool reviewed = false;
  bool fitFailed = false;
};
std::string PageFlags(const std::vector<QuestionAnswer>& answers,
                      const std::vector<BubbleMark>& marks, const FlagInputs& inputs);

// One place on a page that PageFlags flags, for the operator to visit: a
// question that is blank, multi or holds an unsure bubble, or an unsure
// bubble in no question. Bubbles are positions in the profile's bubble list.
struct ExceptionPlace {
  std::optional<std::size_t> question;  // none for a bubble in no question
  std::vector<std::size_t> bubbles;     // the question's, in label order
  std::string flags;                    // what is wrong there: "blank", "multi,unsure"
};

// The flagged places of a page by the same rules as PageFlags: the questions
// in question order, then the lone unsure bubbles in bubble order. `answers`
// are AnswersOf(profile, marks).
std::vector<ExceptionPlace> ExceptionPlaces(const Profile& profile,
                                            const std::vector<QuestionAnswer>& answers,
                                            const std::vector<BubbleMark>& marks,
                                            const FlagInputs& inputs);

}  // namespace markwise
