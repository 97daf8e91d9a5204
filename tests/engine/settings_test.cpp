/*
 * Tests how settings text becomes numbers, flags, an ink threshold and a PDF resolution, and how
 * LoadSettings reads and writes through a SettingsStore. MapStore stands in for the store, keyed
 * "section/name", and records every attempted write, so tests can check both the values loaded and
 * exactly which defaults were written back. The cases show which stored settings are repaired with
 * a write and which fall back to a default in memory only.
 */
#include "engine/storage/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

namespace markwise {
namespace {

// An in-memory store that remembers every write.
class MapStore final : public SettingsStore {
 public:
  std::map<std::string, std::string> values;
  // Each attempt is logged as "name=text" before the writable check, so refused writes appear here
  // too.
  std::vector<std::string> writes;
  bool writable = true;

  std::string ReadSetting(std::string_view section, std::string_view name) override {
    auto it = values.find(std::string(section) + "/" + std::string(name));
    // A missing key reads as an empty string, the same as a stored empty value.
    return it == values.end() ? std::string() : it->second;
  }
  bool WriteSetting(std::string_view section, std::string_view name,
                    std::string_view text) override {
    writes.push_back(std::string(name) + "=" + std::string(text));
    // With writable off, the write is refused and the stored values stay as they were.
    if (!writable) return false;
    values[std::string(section) + "/" + std::string(name)] = std::string(text);
    return true;
  }
};

struct NumberCase {
  const char* text;
  // A 16-bit result, so large inputs such as "1e999" and "99999999" come back clamped to 32767.
  std::int16_t expected;
};

class SettingNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(SettingNumberTest, ReadsLeadingNumberHalfToEven) {
  EXPECT_EQ(SettingNumber(GetParam().text), GetParam().expected) << GetParam().text;
}

// Halves go to the even neighbour: "12.5" gives 12, "13.5" gives 14, "1.5" gives 2, ".5" gives 0.
// Reading stops at the first non-number, so "12abc" gives 12, and "- 3" gives 0 because a sign
// must touch its digits.
INSTANTIATE_TEST_SUITE_P(Texts, SettingNumberTest,
                         ::testing::Values(NumberCase{"14", 14}, NumberCase{"  75", 75},
                                           NumberCase{"", 0}, NumberCase{"abc", 0},
                                           NumberCase{"12abc", 12}, NumberCase{"12.5", 12},
                                           NumberCase{"13.5", 14}, NumberCase{"-3", -3},
                                           NumberCase{"+7", 7}, NumberCase{"2.5e1", 25},
                                           NumberCase{"1e999", 32767}, NumberCase{"1e-999", 0},
                                           NumberCase{".5", 0}, NumberCase{"1.5", 2},
                                           NumberCase{"99999999", 32767}, NumberCase{"- 3", 0}));

// "1.0" counts but "0.6" does not, so the value itself must be one, not merely round to it.
TEST(SettingFlagTest, OnlyTheNumberOneIsTrue) {
  EXPECT_TRUE(SettingFlag("1"));
  EXPECT_TRUE(SettingFlag(" 1"));
  EXPECT_TRUE(SettingFlag("1.0"));
  EXPECT_FALSE(SettingFlag("2"));
  EXPECT_FALSE(SettingFlag("true"));
  EXPECT_FALSE(SettingFlag("0"));
  EXPECT_FALSE(SettingFlag(""));
  EXPECT_FALSE(SettingFlag("0.6"));
}

// An empty store is taken as a first start: the defaults are written in this order, and the
// display switch is written as on, while WorkDir stays empty and is not written.
TEST(LoadSettingsTest, FirstStartWritesDefaultsAndSwitchesDisplayOn) {
  MapStore store;
  const AppSettings s = LoadSettings(store);
  EXPECT_EQ(s.VerariZize, 14);
  EXPECT_EQ(s.FillThreshold, 50);
  EXPECT_TRUE(s.DisplayDuringProcess);
  EXPECT_FALSE(s.ProcessSingle);
  EXPECT_EQ(s.WorkDir, "");
  EXPECT_EQ(store.writes, (std::vector<std::string>{"VerariZize=14", "FillThreshold=50",
                                                    "DisplayDuringProcess=1"}));
}

// With a FillThreshold already stored, the display default is neither written nor switched on.
TEST(LoadSettingsTest, ThresholdPresentButDisplayAbsentLeavesDisplayOffAndWritesNothing) {
  MapStore store;
  store.values = {{"Common/VerariZize", "12"}, {"Common/FillThreshold", "60"}};
  const AppSettings s = LoadSettings(store);
  EXPECT_FALSE(s.DisplayDuringProcess);
  EXPECT_EQ(s.VerariZize, 12);
  EXPECT_EQ(s.FillThreshold, 60);
  EXPECT_TRUE(store.writes.empty());
}

// Both texts read as 0, which is replaced by 14; only that one write happens because FillThreshold
// is present.
TEST(LoadSettingsTest, ZeroOrLettersForSizeAreReplacedByFourteen) {
  for (const char* stored : {"0", "letters"}) {
    MapStore store;
    store.values = {{"Common/VerariZize", stored}, {"Common/FillThreshold", "50"}};
    EXPECT_EQ(LoadSettings(store).VerariZize, 14);
    EXPECT_EQ(store.writes, std::vector<std::string>{"VerariZize=14"});
  }
}

// "2" and "true" are not the number one, so both flags stay off; WorkDir is taken as plain text.
TEST(LoadSettingsTest, FlagsReadAsNumberOneOnly) {
  MapStore store;
  store.values = {{"Common/VerariZize", "14"},
                  {"Common/FillThreshold", "50"},
                  {"Common/ProcessSingle", "2"},
                  {"Common/DisplayDuringProcess", "true"},
                  {"Common/WorkDir", "/srv/omr"}};
  const AppSettings s = LoadSettings(store);
  EXPECT_FALSE(s.ProcessSingle);
  EXPECT_FALSE(s.DisplayDuringProcess);
  EXPECT_EQ(s.WorkDir, "/srv/omr");
}

// Size and threshold keep their defaults in memory, but the display flag follows what the store
// holds after the refused write.
TEST(LoadSettingsTest, DefaultsHoldInMemoryWhenTheStoreRefusesWrites) {
  MapStore store;
  store.writable = false;
  const AppSettings s = LoadSettings(store);
  EXPECT_EQ(s.VerariZize, 14);
  EXPECT_EQ(s.FillThreshold, 50);
  // The write of "1" did not reach the store, so it reads back as off.
  EXPECT_FALSE(s.DisplayDuringProcess);
}

struct InkThresholdCase {
  // Null leaves the key out of the store, unlike "", which stores an empty value; the cases expect
  // both to read as automatic.
  const char* stored;  // null: no value at all
  InkThreshold read;
};

// Lets a failing case print as its stored text, or "missing", instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const InkThresholdCase& c) {
  return out << (c.stored != nullptr ? "\"" + std::string(c.stored) + "\"" : "missing");
}

class StoredInkThreshold : public ::testing::TestWithParam<InkThresholdCase> {};

// Anything but "auto" or a level from 1 to 254 is automatic, and the store
// keeps what it holds.
TEST_P(StoredInkThreshold, ReadsAutoOrALevelAndWritesNothingBack) {
  MapStore store;
  store.values = {{"Common/VerariZize", "14"}, {"Common/FillThreshold", "50"}};
  if (GetParam().stored != nullptr) store.values["Common/Threshold"] = GetParam().stored;
  EXPECT_EQ(LoadSettings(store).Threshold, GetParam().read);
  // Reading the threshold never writes back, even when the stored text is replaced by automatic.
  EXPECT_TRUE(store.writes.empty());
}

constexpr InkThreshold kAuto = InkThreshold::Auto();

// Surrounding whitespace is trimmed and "auto" matches in any case. Only plain digits from 1 to
// 254 give a fixed level: "007" is accepted but "0128" is not, and signs, fractions, exponents,
// trailing words, 0 and 255 all read as automatic.
INSTANTIATE_TEST_SUITE_P(
    Texts, StoredInkThreshold,
    ::testing::Values(InkThresholdCase{nullptr, kAuto}, InkThresholdCase{"", kAuto},
                      InkThresholdCase{"auto", kAuto}, InkThresholdCase{" AUTO ", kAuto},
                      InkThresholdCase{"128", InkThreshold::Fixed(128)},
                      InkThresholdCase{"1", InkThreshold::Fixed(1)},
                      InkThresholdCase{"254", InkThreshold::Fixed(254)},
                      InkThresholdCase{" 90\t", InkThreshold::Fixed(90)},
                      InkThresholdCase{"007", InkThreshold::Fixed(7)}, InkThresholdCase{"0", kAuto},
                      InkThresholdCase{"255", kAuto}, InkThresholdCase{"-5", kAuto},
                      InkThresholdCase{"+5", kAuto}, InkThresholdCase{"12.5", kAuto},
                      InkThresholdCase{"1e2", kAuto}, InkThresholdCase{"0128", kAuto},
                      InkThresholdCase{"128 dark", kAuto}, InkThresholdCase{"automatic", kAuto},
                      InkThresholdCase{"fixed", kAuto}));

// Every level from 0 to 254 built directly must parse back from its own text as an equal
// threshold.
TEST(InkThresholdText, ReadsBackAsWhatItSays) {
  for (int level = 0; level <= 254; ++level) {
    const InkThreshold threshold{static_cast<std::uint8_t>(level)};
    EXPECT_EQ(ParseInkThreshold(InkThresholdText(threshold)), threshold) << level;
  }
  EXPECT_EQ(InkThresholdText(InkThreshold::Auto()), "auto");
  EXPECT_EQ(InkThresholdText(InkThreshold::Fixed(128)), "128");
}

struct PdfDpiCase {
  const char* stored;  // null: missing
  std::int32_t read;
};

class StoredPdfDpi : public ::testing::TestWithParam<PdfDpiCase> {};

// A whole number from 50 to 1200; anything else is 300, and nothing is
// written back.
TEST_P(StoredPdfDpi, ReadsAWholeNumberInRangeAndWritesNothingBack) {
  MapStore store;
  store.values = {{"Common/VerariZize", "14"}, {"Common/FillThreshold", "50"}};
  if (GetParam().stored != nullptr) store.values["Common/PdfDpi"] = GetParam().stored;
  EXPECT_EQ(LoadSettings(store).PdfDpi, GetParam().read);
  EXPECT_TRUE(store.writes.empty());
}

// Whitespace is trimmed and 50 and 1200 are both accepted; "0150" falls back to 300 just like
// signs, fractions, words and out-of-range numbers do.
INSTANTIATE_TEST_SUITE_P(Texts, StoredPdfDpi,
                         ::testing::Values(PdfDpiCase{nullptr, 300}, PdfDpiCase{"", 300},
                                           PdfDpiCase{"200", 200}, PdfDpiCase{" 600\t", 600},
                                           PdfDpiCase{"50", 50}, PdfDpiCase{"1200", 1200},
                                           PdfDpiCase{"0150", 300}, PdfDpiCase{"49", 300},
                                           PdfDpiCase{"1201", 300}, PdfDpiCase{"-300", 300},
                                           PdfDpiCase{"+300", 300}, PdfDpiCase{"300.5", 300},
                                           PdfDpiCase{"300 dpi", 300}, PdfDpiCase{"high", 300},
                                           PdfDpiCase{"99999", 300}));

// An empty store starts with automatic ink reduction.
TEST(LoadSettingsTest, FirstStartReducesAutomatically) {
  MapStore store;
  EXPECT_EQ(LoadSettings(store).Threshold, InkThreshold::Auto());
}

}  // namespace
}  // namespace markwise
