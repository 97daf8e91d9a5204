/*
 * ForEachPiece splits text into valid, non-control UTF-8 runs and single odd bytes. SafeFileName
 * replaces each odd byte with '_', and EscapedText writes each one as an escape. FreeNameIn adds
 * "-2", "-3" and so on until a name is unused in the folder.
 */
#include "engine/storage/safe_names.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace markwise {

namespace {

// The length of the valid UTF-8 sequence starting at `at` (overlong forms,
// surrogates and code points past U+10FFFF are not valid); 0 when none.
std::size_t Utf8Length(std::string_view text, std::size_t at, char32_t& code) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  std::size_t length = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  // 0xC0 and 0xC1 are left out because they can only start overlong two-byte forms; 0xF5 and above
  // would start code points past U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid, so its lead byte alone becomes an odd
  // byte.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(at + i) & 0x3Fu);
  }
  constexpr std::array<char32_t, 5> kLeast = {0, 0, 0x80, 0x800, 0x10000};
  // kLeast is the smallest code point each length may carry. For example, E0 80 80 decodes to 0,
  // which is below 0x800, so it is rejected as overlong.
  if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool IsControl(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

// Calls `plain` with each run of acceptable text and `odd` with each byte
// that is not (a control character's bytes are given one by one).
template <typename Plain, typename Odd>
void ForEachPiece(std::string_view text, Plain plain, Odd odd) {
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t code = 0;
    const std::size_t length = Utf8Length(text, at, code);
    if (length == 0 || IsControl(code)) {
      // An invalid byte is taken alone so the next byte can still start a valid sequence. A valid
      // control character hands over all its bytes, so U+0085 (C2 85) gives two odd bytes.
      const std::size_t count = length == 0 ? 1 : length;
      for (std::size_t i = 0; i < count; ++i) odd(static_cast<std::uint8_t>(text[at + i]));
      at += count;
      continue;
    }
    plain(text.substr(at, length));
    at += length;
  }
}

}  // namespace

std::optional<std::string> SafeFileName(std::string_view name) {
  std::string safe;
  bool changed = false;
  ForEachPiece(
      name, [&](std::string_view piece) { safe += piece; },
      [&](std::uint8_t) {
        safe += '_';
        changed = true;
      });
  if (!changed) return std::nullopt;
  return safe;
}

std::string EscapedText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  ForEachPiece(
      text, [&](std::string_view piece) { escaped += piece; },
      [&](std::uint8_t byte) {
        switch (byte) {
          case '\r':
            escaped += "\\r";
            return;
          case '\n':
            escaped += "\\n";
            return;
          case '\t':
            escaped += "\\t";
            return;
          default:
            break;
        }
        constexpr std::string_view kHex = "0123456789abcdef";
        escaped += "\\x";
        // For example, ESC (0x1B) gives "\x1b": high nibble 1, low nibble b.
        escaped += kHex[byte >> 4];
        escaped += kHex[byte & 0x0F];
      });
  return escaped;
}

std::string FreeNameIn(const std::string& folder, const std::string& name,
                       const std::set<std::string>& alsoTaken) {
  namespace fs = std::filesystem;
  std::error_code error;
  const auto taken = [&](const std::string& candidate) {
    // symlink_status examines the entry itself, so a dangling symbolic link still counts as taken;
    // a status that cannot be read counts as free.
    return alsoTaken.contains(candidate) ||
           fs::exists(fs::symlink_status(folder + candidate, error));
  };
  if (!taken(name)) return name;
  const std::size_t dot = name.rfind('.');
  // A leading dot alone is not an extension, so ".hidden" becomes ".hidden-2", while "a.b.tif"
  // becomes "a.b-2.tif".
  const bool hasExtension = dot != std::string::npos && dot > 0;
  const std::string stem = hasExtension ? name.substr(0, dot) : name;
  const std::string extension = hasExtension ? name.substr(dot) : std::string();
  for (int n = 2;; ++n) {
    std::string candidate = stem;
    candidate += "-";
    candidate += std::to_string(n);
    candidate += extension;
    if (!taken(candidate)) return candidate;
  }
}

}  // namespace markwise
