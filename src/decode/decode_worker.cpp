#include "decode/decode_worker.h"

#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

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
// the page memory.
void CloseInherited(int socket, int pageMemory) {
  if (socket == 3 && pageMemory == 4) syscall(SYS_close_range, 5u, ~0u, 0u);
}

}  // namespace

int ServeDecodeRequests(int socket, int pageMemory, std::uint64_t addressSpaceBytes) {
  CloseInherited(socket, pageMemory);
  PageMemory memory = PageMemory::Adopt(pageMemory);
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
    if (!SendReply(socket, std::move(page), memory)) return 0;
  }
}

}  // namespace markwise
