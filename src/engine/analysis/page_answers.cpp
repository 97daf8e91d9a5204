/*
 * Turns a page's per-bubble marks into per-question answers, cell text, identity-field digits and
 * exception flags. AnswersOf runs first; its answers, indexed like profile.questions, feed
 * AnswerText, FieldValues, PageFlags and ExceptionPlaces. PageFlags and ExceptionPlaces also read
 * the marks and FlagInputs, and both share the unsure test through UnsureMark, so a reviewed page
 * or a mark with no stored fill is never unsure.
 */
#include "engine/analysis/page_answers.h"

#include <algorithm>

namespace markwise {

namespace {

// Whether a mark's fill leaves it for the operator to decide; a reviewed page
// has been decided.
bool UnsureMark(const BubbleMark& mark, const FlagInputs& inputs) {
  // A mark without a stored fill cannot be judged, so it counts as sure.
  return !inputs.reviewed && mark.fillTenths &&
         IsUnsure(*mark.fillTenths, inputs.fillThreshold, inputs.unsureBand);
}

}  // namespace

std::vector<QuestionAnswer> AnswersOf(const Profile& profile,
                                      const std::vector<BubbleMark>& marks) {
  std::vector<QuestionAnswer> answers;
  answers.reserve(profile.questions.size());
  for (const Question& question : profile.questions) {
    QuestionAnswer answer;
    for (std::size_t k = 0; k < question.bubbles.size(); ++k) {
      const std::size_t bubble = question.bubbles[k];
      // A bubble index past the end of marks counts as unmarked. The position k is stored rather
      // than the bubble index, so it can index question.labels.
      if (bubble < marks.size() && marks[bubble].checked) answer.marked.push_back(k);
    }
    answer.blank = answer.marked.empty();
    // A several-answers question is never multi; a one-answer or digit question with two marks is.
    answer.multi = question.kind != QuestionKind::kMany && answer.marked.size() > 1;
    answers.push_back(std::move(answer));
  }
  return answers;
}

std::string AnswerText(const Question& question, const QuestionAnswer& answer) {
  if (answer.multi) return "*";
  std::string text;
  for (std::size_t k : answer.marked) {
    if (!text.empty()) text += '|';
    // marked is in label order, so the text follows it: marks on labels A and C give "A|C".
    text += question.labels[k];
  }
  return text;
}

std::vector<FieldValue> FieldValues(const Profile& profile,
                                    const std::vector<QuestionAnswer>& answers) {
  std::vector<FieldValue> fields;
  for (std::size_t q = 0; q < profile.questions.size() && q < answers.size(); ++q) {
    const Question& question = profile.questions[q];
    if (question.kind != QuestionKind::kDigit) continue;
    auto field = std::find_if(fields.begin(), fields.end(),
                              [&](const FieldValue& f) { return f.field == question.field; });
    // Fields keep the order in which their first digit question appears, and later questions with
    // the same field name append to that entry.
    if (field == fields.end()) field = fields.insert(fields.end(), {question.field, ""});
    const QuestionAnswer& answer = answers[q];
    // Each digit question adds exactly one character, so a field's digits are as long as its
    // number of digit questions.
    field->digits += answer.blank   ? "_"
                     : answer.multi ? "*"
                                    : question.labels[answer.marked.front()];
  }
  return fields;
}

bool IsUnsure(std::int32_t fillTenths, std::int16_t fillThreshold, std::int16_t band) {
  const std::int32_t threshold = 10 * static_cast<std::int32_t>(fillThreshold);
  const std::int32_t width = 10 * static_cast<std::int32_t>(band);
  // Doubling both sides keeps the upper end (threshold plus half the band) in integers. At 50 and
  // 15 the bounds are 350 and 1150/2 = 575 tenths.
  return fillTenths >= threshold - width && 2 * fillTenths <= 2 * threshold + width;
}

std::string PageFlags(const std::vector<QuestionAnswer>& answers,
                      const std::vector<BubbleMark>& marks, const FlagInputs& inputs) {
  const bool blank =
      std::any_of(answers.begin(), answers.end(), [](const QuestionAnswer& a) { return a.blank; });
  const bool multi =
      std::any_of(answers.begin(), answers.end(), [](const QuestionAnswer& a) { return a.multi; });
  const bool unsure = std::any_of(marks.begin(), marks.end(),
                                  [&](const BubbleMark& m) { return UnsureMark(m, inputs); });
  std::string flags;
  // A comma goes only between names, so a page with no flags gives an empty string.
  const auto add = [&flags](bool on, const char* name) {
    if (!on) return;
    if (!flags.empty()) flags += ',';
    flags += name;
  };
  add(blank, "blank");
  add(multi, "multi");
  add(unsure, "unsure");
  add(inputs.fitFailed, "fit");
  return flags;
}

std::vector<ExceptionPlace> ExceptionPlaces(const Profile& profile,
                                            const std::vector<QuestionAnswer>& answers,
                                            const std::vector<BubbleMark>& marks,
                                            const FlagInputs& inputs) {
  const auto unsureAt = [&](std::size_t bubble) {
    return bubble < marks.size() && UnsureMark(marks[bubble], inputs);
  };
  std::vector<ExceptionPlace> places;
  std::vector<bool> grouped(marks.size(), false);
  for (std::size_t q = 0; q < profile.questions.size(); ++q) {
    const std::vector<std::size_t>& bubbles = profile.questions[q].bubbles;
    for (const std::size_t bubble : bubbles) {
      // This records every bubble that some question holds, so the loop after the questions
      // reports only bubbles outside all questions.
      if (bubble < grouped.size()) grouped[bubble] = true;
    }
    // A question beyond the answers gets a default answer, which is neither blank nor multi, so
    // only an unsure bubble can flag it.
    const QuestionAnswer answer = q < answers.size() ? answers[q] : QuestionAnswer{};
    const bool unsure = std::any_of(bubbles.begin(), bubbles.end(), unsureAt);
    // With no marks and default inputs, PageFlags gives only blank and multi here. Appending
    // unsure after them keeps PageFlags' order.
    std::string flags = PageFlags({answer}, {}, {});
    if (unsure) flags += flags.empty() ? "unsure" : ",unsure";
    if (!flags.empty()) places.push_back({q, bubbles, std::move(flags)});
  }
  for (std::size_t bubble = 0; bubble < marks.size(); ++bubble) {
    if (!grouped[bubble] && unsureAt(bubble)) places.push_back({std::nullopt, {bubble}, "unsure"});
  }
  return places;
}

}  // namespace markwise
