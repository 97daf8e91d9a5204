// libFuzzer target: profile text read, saved as the editor saves it and read
// again (a broken round trip stops the run), then used to process a page.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "inputs/profile_reader_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const markwise::fuzz::FuzzWorkFolder work;
  static const markwise::BilevelImage page = markwise::fuzz::ProfileTrialPage();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const std::optional<std::string> fault = markwise::fuzz::ProfileRoundTripFault(work, text)) {
    std::fprintf(stderr, "profile round trip broken: %s\n", fault->c_str());
    __builtin_trap();
  }
  (void)markwise::fuzz::TryProfileOnPage(text, page);
  return 0;
}
