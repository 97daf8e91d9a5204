// Result files the fuzz target found faults with, read by the engine and
// listed for review through the same calls the target makes.

#include <gtest/gtest.h>

#include <string>

#include "fuzz_case_files.h"
#include "inputs/fuzz_work_folder.h"
#include "inputs/result_reader_input.h"

namespace markwise {
namespace {

using std::filesystem::path;

class ResultReaderFuzzCase : public ::testing::TestWithParam<path> {};

TEST_P(ResultReaderFuzzCase, ListsTheFormOrLeavesItOut) {
  const fuzz::FuzzWorkFolder work;
  ASSERT_FALSE(work.root().empty());
  const fuzz::ResultRun run = fuzz::RunResultReaderInput(work, FuzzCaseBytes(GetParam()));
  EXPECT_FALSE(run.listMisused);
  EXPECT_EQ(run.counts.listed + run.counts.missing + run.counts.unreadable, 1);
}

INSTANTIATE_TEST_SUITE_P(Saved, ResultReaderFuzzCase,
                         ::testing::ValuesIn(FuzzCaseFiles("fuzz_result_reader")),
                         [](const ::testing::TestParamInfo<path>& info) {
                           return FuzzCaseTestName(info.param);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ResultReaderFuzzCase);

}  // namespace
}  // namespace markwise
