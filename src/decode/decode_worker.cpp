#include "decode/decode_worker.h"

#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <utility>

#include "decode/decode_protocol.h"
#include "decode/decoder_channel.h"
#include "decode/decoder_sandbox.h"
#include "decode/descriptor_decoding.h"
#include "decode/pdf_rendering.h"

namespace markwise {

namespace {

// Processor time one request may take before the kernel ends the process;
// the program's own time-out is shorter, this catches a decoder left alone.
constexpr unsigned kProcessorSecondsPerRequest = 30;

// Nothing the process inherited beyond the standard three, the socket and
// the page memories.
void CloseInherited(int socket, int firstPageMemory) {
  if (socket == 3 && firstPageMemory == 4) {
    syscall(SYS_close_range, 4u + kPageMemorySlots, ~0u, 0u);
  }
}

// A mapping of the other page memory larger than this is given up before a
// page is written: two of the largest pages mapped at once, beside the
// library's own copies, would not fit the process's address space.
constexpr std::size_t kOtherMappingBytes = std::size_t{64} << 20;

}  // namespace

int ServeDecodeRequests(int socket, int firstPageMemory, std::uint64_t addressSpaceBytes) {
  CloseInherited(socket, firstPageMemory);
  std::array<PageMemory, kPageMemorySlots> memories;
  for (std::uint32_t slot = 0; slot < kPageMemorySlots; ++slot) {
    memories[slot] = PageMemory::Adopt(firstPageMemory + static_cast<int>(slot));
  }
  // The library sets itself up before the sandbox closes the file system.
  InitialiseImageLibrary();
  InitialisePdfRenderer();
  ConfineDecoder(addressSpaceBytes);
  for (;;) {
    DecodeRequest request;
    int fd = -1;
    if (!ReceiveRequest(socket, request, fd)) return 0;
    if (fd < 0) return 2;  // not the program on the other end
    LimitProcessorTime(kProcessorSecondsPerRequest);
    DecodedPage page = DecodeDescriptor(fd, request);
    // The program takes no header over the limit either: it would refuse
    // the reply and stop this decoder.
    page.reply = HeldToPixelLimit(page.reply, request);
    page.reply.answers = request.operation;
    // A request naming no page memory is answered on the socket alone.
    PageMemory none;
    PageMemory& memory = request.slot < kPageMemorySlots ? memories[request.slot] : none;
    for (PageMemory& other : memories) {
      if (&other != &memory && other.Mapped() > kOtherMappingBytes) other.Unmap();
    }
    if (!SendReply(socket, std::move(page), memory)) return 0;
  }
}

}  // namespace markwise
