// libFuzzer target: a reply of the decoder process and the memory file with
// its image, as the program receives them, then made into a page, or used as
// a header when it answers a request for the header alone.

#include <cstddef>
#include <cstdint>

#include "inputs/decoder_reply_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)markwise::fuzz::RunDecoderReplyInput({data, size});
  return 0;
}
