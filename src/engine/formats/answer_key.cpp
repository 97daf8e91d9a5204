/*
 * Reads, writes and applies answer keys. ParseAnswerKey turns CSV rows into entries and skips bad
 * rows with a note, and ReadAnswerKey adds the file checks and a size limit around it. ScoreOf
 * matches each entry to a profile question by name and lets IsRight judge it. KeyFromAnswers makes
 * entries from one page's answers, and FormatAnswerKey writes entries in the same three columns
 * ParseAnswerKey reads.
 */
#include "engine/formats/answer_key.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

#include "engine/formats/csv_text.h"
#include "engine/storage/bounded_read.h"

namespace markwise {

namespace {

// 16 << 20 is 16,777,216 bytes, the most ReadBoundedFile is allowed to read.
constexpr std::uintmax_t kKeySizeLimit = 16u << 20;

// Splits on '|' and drops empty pieces: "A||C|" gives A and C, and "" gives nothing. The loop runs
// while start <= size so that the last piece is kept, and bar is clamped to the size when no '|'
// is left.
std::vector<std::string> SplitLabels(const std::string& text) {
  std::vector<std::string> labels;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t bar = std::min(text.find('|', start), text.size());
    if (bar > start) labels.push_back(text.substr(start, bar - start));
    start = bar + 1;
  }
  return labels;
}

// Empty text means 1 point. Otherwise the whole text must parse as a finite number, so "2x", "inf"
// and " 2" (from_chars skips no spaces) are rejected.
std::optional<double> ParsePoints(std::string_view text) {
  if (text.empty()) return 1.0;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

const Question* FindQuestion(const Profile& profile, const std::string& name) {
  const auto found = std::find_if(profile.questions.begin(), profile.questions.end(),
                                  [&](const Question& question) { return question.name == name; });
  return found == profile.questions.end() ? nullptr : &*found;
}

// Several-answer questions compare sets, so order and repeats do not matter: "C|A" matches marks
// on A and C. Other kinds need exactly one mark, so blank and multi-mark answers are wrong.
bool IsRight(const Question& question, const QuestionAnswer& answer, const KeyEntry& entry) {
  if (question.kind == QuestionKind::kMany) {
    std::set<std::string> marked;
    for (std::size_t k : answer.marked) marked.insert(question.labels[k]);
    return marked == std::set<std::string>(entry.correct.begin(), entry.correct.end());
  }
  if (answer.marked.size() != 1) return false;
  const std::string& label = question.labels[answer.marked.front()];
  return std::find(entry.correct.begin(), entry.correct.end(), label) != entry.correct.end();
}

}  // namespace

AnswerKey ParseAnswerKey(std::string_view text) {
  AnswerKey key;
  const std::vector<std::vector<std::string>> rows = ParseCsv(text);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string>& row = rows[r];
    const std::string line = "key line " + std::to_string(r + 1);
    if (row.empty() || (row.size() == 1 && row[0].empty())) continue;
    if (row[0].empty()) {
      key.notes.push_back(line + " has no question; skipped.");
      continue;
    }
    const std::optional<double> points = ParsePoints(row.size() > 2 ? row[2] : "");
    if (!points) {
      key.notes.push_back(line + ": the points \"" + row[2] + "\" are not a number; skipped.");
      continue;
    }
    // A row with no correct column gets an empty list of correct labels.
    key.entries.push_back({row[0], SplitLabels(row.size() > 1 ? row[1] : ""), *points});
  }
  return key;
}

// %.10g keeps up to ten significant digits and drops trailing zeros: 3 gives "3" and -0.5 gives
// "-0.5".
std::string PointsText(double points) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.10g", points);
  return buffer;
}

// Labels are joined with '|', which ParseAnswerKey splits again; an empty label would be lost when
// the file is read back.
std::string FormatAnswerKey(const std::vector<KeyEntry>& entries) {
  AnswerTable table;
  table.header = {"question", "correct", "points"};
  for (const KeyEntry& entry : entries) {
    std::string correct;
    for (const std::string& label : entry.correct) {
      if (!correct.empty()) correct += '|';
      correct += label;
    }
    table.rows.push_back(
        {TextCell(entry.question), TextCell(correct), NumberCell(PointsText(entry.points))});
  }
  return CsvText(table);
}

std::string KeyPathOf(const std::string& profilesFolder, const std::string& profileName) {
  return profilesFolder + profileName + ".key.csv";
}

Expected<std::optional<AnswerKey>> ReadAnswerKey(const std::string& path) {
  using Result = Expected<std::optional<AnswerKey>>;
  std::error_code error;
  // The error_code overload does not throw, so a path that cannot be checked is treated like a
  // missing file.
  if (!std::filesystem::exists(path, error)) return std::optional<AnswerKey>();
  const Expected<std::string> bytes = ReadBoundedFile(path, kKeySizeLimit);
  if (!bytes) return Result::Failure("Answer key " + path + " cannot be read: " + bytes.error());
  return std::optional<AnswerKey>(ParseAnswerKey(*bytes));
}

std::vector<KeyEntry> KeyFromAnswers(const Profile& profile,
                                     const std::vector<QuestionAnswer>& answers) {
  std::vector<KeyEntry> entries;
  // Stops at the shorter of the two lists; the marked labels keep their order in the answer, and
  // each entry is worth 1 point.
  for (std::size_t q = 0; q < profile.questions.size() && q < answers.size(); ++q) {
    const Question& question = profile.questions[q];
    if (question.kind == QuestionKind::kDigit || answers[q].blank) continue;
    KeyEntry entry{question.name, {}, 1};
    for (std::size_t k : answers[q].marked) entry.correct.push_back(question.labels[k]);
    entries.push_back(std::move(entry));
  }
  return entries;
}

Score ScoreOf(const AnswerKey& key, const Profile& profile,
              const std::vector<QuestionAnswer>& answers) {
  Score score;
  for (const KeyEntry& entry : key.entries) {
    const Question* question = FindQuestion(profile, entry.question);
    if (question == nullptr) {
      // An entry whose question the profile lacks adds nothing to points or maximum.
      score.right.emplace_back();
      continue;
    }
    // Only positive points raise the maximum: entries worth 2, 1 and -1, all right, give 2 points
    // out of a maximum of 3.
    score.maximum += std::max(0.0, entry.points);
    const auto q = static_cast<std::size_t>(question - profile.questions.data());
    // A question with no answer at its index counts as wrong.
    const bool right = q < answers.size() && IsRight(*question, answers[q], entry);
    if (right) score.points += entry.points;
    score.right.emplace_back(right);
  }
  return score;
}

}  // namespace markwise
