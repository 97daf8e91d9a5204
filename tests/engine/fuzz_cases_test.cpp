// Inputs the fuzz targets found faults with, replayed through the same calls
// the targets make. Inputs that crash the image library itself are kept in
// tests/fuzz_cases/decoder_crashes/ and are not replayed here: they would
// take the test program down with them.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/analysis/form_classification.h"
#include "engine/formats/profile_file.h"
#include "formgen/form_generator.h"
#include "formgen/truth_profile.h"
#include "fuzz_case_files.h"
#include "inputs/decoder_reply_input.h"
#include "inputs/fuzz_work_folder.h"
#include "inputs/page_loading_input.h"
#include "inputs/profile_reader_input.h"

namespace markwise {
namespace {

using std::filesystem::path;

std::string CaseName(const ::testing::TestParamInfo<path>& info) {
  return FuzzCaseTestName(info.param);
}

class PageLoadingFuzzCase : public ::testing::TestWithParam<path> {};

TEST_P(PageLoadingFuzzCase, LoadsOrRefusesThePage) {
  const fuzz::FuzzWorkFolder work;
  ASSERT_FALSE(work.root().empty());
  const std::string bytes = FuzzCaseBytes(GetParam());
  const auto data = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const fuzz::PageRun run = fuzz::RunPageLoadingInput(work, fuzz::FuzzProfiles(), data);
  EXPECT_TRUE(run.loaded || run.winner == -1);
}

INSTANTIATE_TEST_SUITE_P(Saved, PageLoadingFuzzCase,
                         ::testing::ValuesIn(FuzzCaseFiles("fuzz_page_loading")), CaseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PageLoadingFuzzCase);

// The page profiles are tried on must be a real form, or trying them would
// stop at the first bubble.
TEST(ProfileTrialPage, IsAFilledFormAt50Dpi) {
  const BilevelImage page = fuzz::ProfileTrialPage();
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(page.dpiX, 50);
  std::vector<ProfileMatch> matches;
  ProfileSet set;
  formgen::RenderOptions blank;
  blank.dpi = 50;
  const formgen::GroundTruth truth = formgen::RenderForm(formgen::StandardLayout(1), blank).truth;
  set.profiles.push_back(
      *ReadProfileText(formgen::ProfileXml(truth, "survey", "", true), "survey"));
  set.ProfileCount = set.ActiveProfileCount = 1;
  set.profiles.front().Active = true;
  EXPECT_EQ(ClassifyPage(page, "page.tif", set, matches).winner, 0);
}

class ProfileReaderFuzzCase : public ::testing::TestWithParam<path> {};

TEST_P(ProfileReaderFuzzCase, SavingAProfileKeepsItsBubbles) {
  const fuzz::FuzzWorkFolder work;
  ASSERT_FALSE(work.root().empty());
  EXPECT_EQ(fuzz::ProfileRoundTripFault(work, FuzzCaseBytes(GetParam())), std::nullopt);
}

TEST_P(ProfileReaderFuzzCase, ProcessesAPageWithTheProfile) {
  const std::string text = FuzzCaseBytes(GetParam());
  EXPECT_EQ(fuzz::TryProfileOnPage(text, fuzz::ProfileTrialPage()),
            ReadProfileText(text, "fuzz").ok());
}

INSTANTIATE_TEST_SUITE_P(Saved, ProfileReaderFuzzCase,
                         ::testing::ValuesIn(FuzzCaseFiles("fuzz_profile_reader")), CaseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ProfileReaderFuzzCase);

class DecoderReplyFuzzCase : public ::testing::TestWithParam<path> {};

// Whatever a decoder sends, the program takes an image from it or refuses it;
// under the sanitizers, without touching memory it should not.
TEST_P(DecoderReplyFuzzCase, IsTakenOrRefused) {
  const std::string bytes = FuzzCaseBytes(GetParam());
  (void)fuzz::RunDecoderReplyInput(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(Saved, DecoderReplyFuzzCase,
                         ::testing::ValuesIn(FuzzCaseFiles("fuzz_decoder_reply")), CaseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DecoderReplyFuzzCase);

}  // namespace
}  // namespace markwise
