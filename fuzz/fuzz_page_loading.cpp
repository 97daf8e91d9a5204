// libFuzzer target: a page file of any of the six page formats, loaded,
// classified and read as the process run does.

#include <cstddef>
#include <cstdint>
#include <span>

#include "inputs/page_loading_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const markwise::fuzz::FuzzWorkFolder work;
  static const markwise::ProfileSet profiles = markwise::fuzz::FuzzProfiles();
  (void)markwise::fuzz::RunPageLoadingInput(work, profiles, std::span(data, size));
  return 0;
}
