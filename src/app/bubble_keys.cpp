/*
 * Converts between a bubble's number, its list-entry key and its mark-group name; parsing a key
 * strips the prefix and reuses the group parser.
 */
#include "app/bubble_keys.h"

#include <charconv>
#include <system_error>

namespace markwise {

std::string BubbleEntryKey(std::int32_t number) {
  return std::string(kBubbleEntryPrefix) + std::to_string(number);
}

std::optional<std::int16_t> BubbleNumberOfGroup(std::string_view group) {
  std::int16_t number = 0;
  const char* end = group.data() + group.size();
  const auto [stop, error] = std::from_chars(group.data(), end, number);
  // Empty text, trailing characters ("12a") or a value beyond int16 give none; a leading minus is
  // accepted, so "-3" gives -3.
  if (group.empty() || error != std::errc() || stop != end) return std::nullopt;
  return number;
}

std::optional<std::int16_t> BubbleNumberOfKey(std::string_view key) {
  if (!key.starts_with(kBubbleEntryPrefix)) return std::nullopt;
  return BubbleNumberOfGroup(key.substr(kBubbleEntryPrefix.size()));
}

}  // namespace markwise
