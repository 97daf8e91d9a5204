// libFuzzer target: a result file read by the engine and listed for review.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "inputs/result_reader_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const markwise::fuzz::FuzzWorkFolder work;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (markwise::fuzz::RunResultReaderInput(work, text).listMisused) {
    std::fprintf(stderr, "the review list was given a position outside it\n");
    __builtin_trap();
  }
  return 0;
}
