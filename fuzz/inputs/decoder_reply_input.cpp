#include "inputs/decoder_reply_input.h"

#include <algorithm>
#include <cstring>

#include "decode/decode_protocol.h"
#include "decode/freeimage_bitmap.h"
#include "decode/page_admin.h"
#include "decode/page_memory.h"

namespace markwise::fuzz {

namespace {

// Small enough to keep every input quick; the checks are the same at any limit.
constexpr std::uint64_t kMaxPixels = 4'000'000;

// The page memory as a decoder would leave it, holding `bytes`.
PageMemory PageMemoryWith(std::span<const std::uint8_t> bytes) {
  PageMemory memory = PageMemory::Create();
  if (std::uint8_t* place = memory.Writable(bytes.size()); place != nullptr) {
    std::memcpy(place, bytes.data(), bytes.size());
  }
  return memory;
}

}  // namespace

bool RunDecoderReplyInput(std::span<const std::uint8_t> bytes) {
  InitialiseImageLibrary();
  DecodeReply reply;
  std::memcpy(&reply, bytes.data(), std::min(bytes.size(), sizeof reply));
  Expected<FiBitmap> image = AllocateForReply(reply, kMaxPixels);
  if (!image) return false;
  PageMemory memory = PageMemoryWith(bytes.subspan(std::min(bytes.size(), sizeof reply)));
  const Status read = ReadImageFrom(memory, reply, image->get());
  if (!read || FreeImage_HasPixels(image->get()) == FALSE) return read.ok();
  // What the page loader does with a decoded page.
  (void)TypeCodeOf(image->get());
  FiBitmap bilevel = ThresholdToBilevel(image->get());
  if (bilevel && FreeImage_GetBPP(bilevel.get()) == 1) {
    InvertBilevel(bilevel.get());
    (void)BilevelFromBitmap(bilevel.get());
  }
  return true;
}

}  // namespace markwise::fuzz
