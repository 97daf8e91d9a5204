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

// The page memory as a decoder would leave it, holding `bytes` and no more.
PageMemory PageMemoryWith(std::span<const std::uint8_t> bytes) {
  PageMemory memory = PageMemory::Create(bytes.size());
  if (std::uint8_t* place = memory.Writable(bytes.size()); place != nullptr) {
    std::memcpy(place, bytes.data(), bytes.size());
  }
  return memory;
}

// What the program does with a header: its kind, its size, its resolution.
void UseHeader(FIBITMAP* header) {
  (void)TypeCodeOf(header);
  (void)FitsInMemory(header);
  (void)StatedDpi(FreeImage_GetDotsPerMeterX(header), FIF_PNG);
  (void)StatedDpi(FreeImage_GetDotsPerMeterY(header), FIF_TIFF);
}

// What the page loader does with a decoded page.
void UsePage(FIBITMAP* page) {
  (void)TypeCodeOf(page);
  FiBitmap bilevel = ThresholdToBilevel(page);
  if (bilevel && FreeImage_GetBPP(bilevel.get()) == 1) {
    InvertBilevel(bilevel.get());
    (void)BilevelFromBitmap(bilevel.get());
  }
}

}  // namespace

bool RunDecoderReplyInput(std::span<const std::uint8_t> bytes) {
  InitialiseImageLibrary();
  DecodeReply reply;
  std::memcpy(&reply, bytes.data(), std::min(bytes.size(), sizeof reply));
  // The reply as the answer to a request for the page, then, when it does not
  // answer that, to one for the page's header alone.
  for (const int flags : {0, FIF_LOAD_NOPIXELS}) {
    Expected<FiBitmap> image = AllocateForReply(reply, PageRequest(FIF_TIFF, flags, 0, kMaxPixels));
    if (!image) continue;
    PageMemory memory = PageMemoryWith(bytes.subspan(std::min(bytes.size(), sizeof reply)));
    if (!ReadImageFrom(memory, reply, image->get())) return false;
    if (FreeImage_HasPixels(image->get()) == FALSE) {
      UseHeader(image->get());
    } else {
      UsePage(image->get());
    }
    return true;
  }
  return false;
}

}  // namespace markwise::fuzz
