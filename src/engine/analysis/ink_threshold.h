#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace markwise {

// How a grey or colour page is told into ink and paper: each pixel against
// the paper around it, or the whole page at one grey level.
struct InkThreshold {
  std::uint8_t level = 0;  // 0: automatic; else levels below it are ink

  bool Automatic() const { return level == 0; }
  static constexpr InkThreshold Auto() { return {}; }
  static constexpr InkThreshold Fixed(std::uint8_t level) { return {level}; }

  friend bool operator==(const InkThreshold&, const InkThreshold&) = default;
};

// The fixed levels offered; 128 reduces as every page was reduced before the
// automatic threshold came.
inline constexpr int kMinInkLevel = 1;
inline constexpr int kMaxInkLevel = 254;
inline constexpr std::uint8_t kClassicInkLevel = 128;

// "auto" in any case, or a whole number from 1 to 254, with blanks around it
// allowed; nothing for any other text.
std::optional<InkThreshold> ParseInkThreshold(std::string_view text);

// "auto" or the level in digits, as ParseInkThreshold reads it back.
std::string InkThresholdText(InkThreshold threshold);

}  // namespace markwise
