/*
 * Reads the operator settings from a text key/value store. LeadingNumber reads the number a stored
 * text starts with, and SettingNumber and SettingFlag build on it. PdfDpiOf checks its text on its
 * own terms. LoadSettings reads each setting in turn and writes defaults back only for VerariZize,
 * FillThreshold and DisplayDuringProcess.
 */
#include "engine/storage/settings.h"

#include <charconv>
#include <limits>
#include <string>
#include <system_error>

#include "engine/analysis/numeric.h"

namespace markwise {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Length of the longest prefix of text that is a decimal number:
// [sign] digits [. digits] [e [sign] digits], with at least one digit.
std::size_t NumberPrefix(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  // A lone sign or a bare "." has no digits, so "-" and ".e5" read as 0.
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    // An "e" without digits after it is left out of the number, so "12e" gives 12 and "3e+" gives
    // 3.
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  return i;
}

}  // namespace

double LeadingNumber(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  const std::string_view rest = text.substr(start);
  const std::size_t length = NumberPrefix(rest);
  if (length == 0) return 0.0;
  // from_chars does not take a leading '+' and ignores the locale.
  std::string_view number = rest.substr(0, length);
  if (number.front() == '+') number.remove_prefix(1);
  double value = 0.0;
  const auto error = std::from_chars(number.data(), number.data() + number.size(), value).ec;
  // A negative exponent means the value underflowed, so it reads as 0. Otherwise the value
  // saturates to the largest double with the number's sign: "1e999" gives the maximum and "-1e999"
  // its negative.
  if (error == std::errc::result_out_of_range) {
    const std::size_t e = number.find_first_of("eE");
    const bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
    if (tiny) return 0.0;
    return number.front() == '-' ? -std::numeric_limits<double>::max()
                                 : std::numeric_limits<double>::max();
  }
  return error == std::errc() ? value : 0.0;
}

std::int16_t SettingNumber(std::string_view text) {
  return RoundToInt16(LeadingNumber(text));
}

bool SettingFlag(std::string_view text) {
  // The comparison is exact, so "1", " 1.0" and "1e0" are true, while "2" and "0.999" are false.
  return LeadingNumber(text) == 1.0;
}

std::int32_t PdfDpiOf(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  const std::size_t last = text.find_last_not_of(" \t");
  if (first == std::string_view::npos) return kDefaultSettingPdfDpi;
  // Only spaces and tabs are trimmed, so a trailing newline fails the digit check and gives the
  // default.
  const std::string_view digits = text.substr(first, last - first + 1);
  // At most four digits and no leading zero keep the sum small and reject "0300". For example,
  // "75" is kept, while "2400" is above 1200 and gives 300.
  if (digits.empty() || digits.size() > 4 || digits.front() == '0' ||
      digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return kDefaultSettingPdfDpi;
  }
  std::int32_t dpi = 0;
  for (const char digit : digits) dpi = dpi * 10 + (digit - '0');
  return dpi >= kMinPdfDpi && dpi <= kMaxSettingPdfDpi ? dpi : kDefaultSettingPdfDpi;
}

AppSettings LoadSettings(SettingsStore& store) {
  AppSettings settings;
  const std::string_view section = kSettingsSection;
  settings.VerariZize = SettingNumber(store.ReadSetting(section, "VerariZize"));
  // A missing value, unreadable text and a stored 0 all read as 0 and count as unset, so the
  // default is used and written back; the write's result is ignored.
  if (settings.VerariZize == 0) {
    settings.VerariZize = kDefaultVerariZize;
    store.WriteSetting(section, "VerariZize", std::to_string(kDefaultVerariZize));
  }
  settings.FillThreshold = SettingNumber(store.ReadSetting(section, "FillThreshold"));
  if (settings.FillThreshold == 0) {
    // A first start: the display during processing starts switched on.
    settings.FillThreshold = kDefaultFillThreshold;
    store.WriteSetting(section, "FillThreshold", std::to_string(kDefaultFillThreshold));
    store.WriteSetting(section, "DisplayDuringProcess", "1");
  }
  settings.ProcessSingle = SettingFlag(store.ReadSetting(section, "ProcessSingle"));
  settings.DisplayDuringProcess = SettingFlag(store.ReadSetting(section, "DisplayDuringProcess"));
  settings.WorkDir = store.ReadSetting(section, "WorkDir");
  // A missing value (0) or 10001 falls back to the default, and a fraction in range is truncated,
  // so "2.9" gives 2.
  const double megapixels = LeadingNumber(store.ReadSetting(section, "MaxMegapixels"));
  settings.MaxMegapixels = megapixels >= 1 && megapixels <= 10000
                               ? static_cast<std::int32_t>(megapixels)
                               : kDefaultMaxMegapixels;
  const std::string band = store.ReadSetting(section, "UnsureBand");
  const double unsure = LeadingNumber(band);
  // Text without any digit counts as missing and gives the default, whereas "0" gives a band of 0.
  settings.UnsureBand =
      band.find_first_of("0123456789") != std::string::npos && unsure >= 0 && unsure <= 100
          ? static_cast<std::int16_t>(unsure)
          : kDefaultUnsureBand;
  settings.Threshold =
      ParseInkThreshold(store.ReadSetting(section, "Threshold")).value_or(InkThreshold::Auto());
  settings.PdfDpi = PdfDpiOf(store.ReadSetting(section, "PdfDpi"));
  return settings;
}

}  // namespace markwise
