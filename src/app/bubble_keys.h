#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace markwise {

// A bubble, its mark and its bubble-list entry are tied by one number: the
// mark is the only one of the page-view group named by the number in decimal,
// and the entry's key is "OMR" followed by it. In profile mode the number is
// the bubble's index in the open profile (from 1); for a processed or reviewed
// page it is the bubble's index in the profile it was read with (from 0).
inline constexpr std::string_view kBubbleEntryPrefix = "OMR";

// "OMR" followed by the number.
std::string BubbleEntryKey(std::int32_t number);

// The number a mark group is named by: the whole text in decimal, within the
// range of a bubble index. Anything else names no bubble.
std::optional<std::int16_t> BubbleNumberOfGroup(std::string_view group);

// The number after "OMR" in an entry key; none for any other key.
std::optional<std::int16_t> BubbleNumberOfKey(std::string_view key);

}  // namespace markwise
