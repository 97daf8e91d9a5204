#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/analysis/ink_threshold.h"

namespace markwise {

// The five operator settings, process-wide once loaded.
struct AppSettings {
  std::int16_t VerariZize = 14;     // nominal bubble radius for new profiles, pixels
  std::int16_t FillThreshold = 50;  // percentage at which a bubble counts as filled
  bool ProcessSingle = false;       // "Process" handles one page at a time
  bool DisplayDuringProcess = false;
  std::string WorkDir;               // absolute, no trailing separator unless a root
  std::int32_t MaxMegapixels = 100;  // larger pages are refused before they are decoded
  InkThreshold Threshold = InkThreshold::Auto();  // how grey and colour pages become ink
  // Points of fill below the threshold (and half as many above it) within
  // which a bubble is flagged as unsure.
  std::int16_t UnsureBand = 15;
  std::int32_t PdfDpi = 300;  // the resolution PDF pages are rendered at
};

inline constexpr std::string_view kSettingsSection = "Common";
inline constexpr std::int16_t kDefaultVerariZize = 14;
inline constexpr std::int16_t kDefaultFillThreshold = 50;
inline constexpr std::int32_t kDefaultMaxMegapixels = 100;
inline constexpr std::int16_t kDefaultUnsureBand = 15;
inline constexpr std::int32_t kDefaultSettingPdfDpi = 300;
inline constexpr std::int32_t kMinPdfDpi = 50;
inline constexpr std::int32_t kMaxSettingPdfDpi = 1200;

// The per-machine key/value store behind the settings; values are text.
struct SettingsStore {
  // Empty text when the value does not exist or cannot be read.
  virtual std::string ReadSetting(std::string_view section, std::string_view name) = 0;
  // True when the value reached the store.
  virtual bool WriteSetting(std::string_view section, std::string_view name,
                            std::string_view text) = 0;
  virtual ~SettingsStore() = default;
};

// The leading decimal number of a stored text (blanks before it skipped);
// 0 for empty or non-numeric text.
double LeadingNumber(std::string_view text);

// A stored number: the leading number taken half-to-even to 16 bits.
std::int16_t SettingNumber(std::string_view text);

// A stored Boolean: true only for text that reads as exactly the number 1.
bool SettingFlag(std::string_view text);

// Reads the five settings, writing the defaults of a first start. Write
// failures are ignored: the defaults hold in memory all the same.
// MaxMegapixels is read when present (a whole number from 1 to 10000) and
// never written: most operators never need it. Threshold is "auto" or a level
// from 1 to 254; missing or unreadable, it is automatic and nothing is written
// back. UnsureBand is read when present (a whole number from 0 to 100) and,
// like MaxMegapixels, never written. PdfDpi, likewise never written, is a
// whole number from 50 to 1200, else 300.
AppSettings LoadSettings(SettingsStore& store);

// The PdfDpi setting's value for a stored text: 300 unless it is a whole
// number from 50 to 1200.
std::int32_t PdfDpiOf(std::string_view text);

}  // namespace markwise
