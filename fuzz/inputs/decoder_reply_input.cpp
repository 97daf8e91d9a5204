#include "inputs/decoder_reply_input.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "engine/decode_protocol.h"
#include "engine/freeimage_bitmap.h"
#include "engine/page_admin.h"

namespace markwise::fuzz {

namespace {

// Small enough to keep every input quick; the checks are the same at any limit.
constexpr std::uint64_t kMaxPixels = 4'000'000;

int MemoryFileWith(std::span<const std::uint8_t> bytes) {
  const int file = memfd_create("fuzz-reply", MFD_CLOEXEC);
  if (file < 0) return -1;
  if (!bytes.empty() &&
      write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    close(file);
    return -1;
  }
  return file;
}

}  // namespace

bool RunDecoderReplyInput(std::span<const std::uint8_t> bytes) {
  InitialiseImageLibrary();
  DecodeReply reply;
  std::memcpy(&reply, bytes.data(), std::min(bytes.size(), sizeof reply));
  Expected<FiBitmap> image = AllocateForReply(reply, kMaxPixels);
  if (!image) return false;
  const int file = MemoryFileWith(bytes.subspan(std::min(bytes.size(), sizeof reply)));
  const Status read = ReadImageFile(file, reply, image->get());
  if (file >= 0) close(file);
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
