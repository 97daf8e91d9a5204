/*
 * Reads and writes the ink threshold setting as text. Blanks are trimmed first. Then "auto" in any
 * letter case gives the automatic threshold, and one to three digits give a fixed level from
 * kMinInkLevel to kMaxInkLevel. InkThresholdText writes either form back so that ParseInkThreshold
 * reads it again.
 */
#include "engine/analysis/ink_threshold.h"

#include <cctype>

namespace markwise {

namespace {

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Each letter is lowered before it is compared, so "AUTO" and "Auto" match, and a text of any
// other length fails at once.
bool IsAuto(std::string_view text) {
  constexpr std::string_view kAuto = "auto";
  if (text.size() != kAuto.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != kAuto[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<InkThreshold> ParseInkThreshold(std::string_view text) {
  text = Trimmed(text);
  if (IsAuto(text)) return InkThreshold::Auto();
  // Three digits at most: a longer run of digits is no level, and no sum overflows.
  if (text.empty() || text.size() > 3) return std::nullopt;
  int level = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    level = level * 10 + (c - '0');
  }
  // This refuses 0 and 255 to 999, so a fixed level can never be 0, the value that means
  // automatic.
  if (level < kMinInkLevel || level > kMaxInkLevel) return std::nullopt;
  return InkThreshold::Fixed(static_cast<std::uint8_t>(level));
}

std::string InkThresholdText(InkThreshold threshold) {
  return threshold.Automatic() ? "auto" : std::to_string(threshold.level);
}

}  // namespace markwise
