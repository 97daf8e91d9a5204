/*
 * Carries requests and replies over the Unix stream socket between the program and its decoder
 * process, with an open file passed as SCM_RIGHTS ancillary data alongside the first bytes of a
 * message. Sends loop until every byte is out and never raise SIGPIPE. Receives first poll against
 * a steady-clock deadline, take the descriptor from the first recvmsg, then read the rest of the
 * fixed-size struct with ReceiveExactly. Page data follows the reply header either in the page
 * memory, flagged by inPageMemory, or on the socket as palette then rows, or as the page file's
 * bytes.
 */
#include "decode/decoder_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <limits>

namespace markwise {

namespace {

// A stream send may write only part of the buffer, so this loops; EINTR is retried, and an error
// or zero bytes sent gives false.
bool SendAll(int socket, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t sent = send(socket, bytes, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

// -1 (no limit) for the deadline that never comes.
int RemainingMilliseconds(std::chrono::steady_clock::time_point deadline) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  // poll takes -1 as wait forever, which is how ReceiveRequest waits for the next request.
  if (deadline == std::chrono::steady_clock::time_point::max()) return -1;
  const auto left = duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
  // A deadline already passed gives 0, so poll returns at once and a socket with nothing waiting
  // reports TimedOut.
  if (left.count() <= 0) return 0;
  return left.count() > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                        : static_cast<int>(left.count());
}

int DescriptorIn(msghdr& message) {
  int fd = -1;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
       header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    // Any descriptor beyond the one expected is closed, never kept.
    const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int received = -1;
      // CMSG_DATA need not be aligned for int, hence the byte copy.
      std::memcpy(&received, CMSG_DATA(header) + i * sizeof(int), sizeof received);
      if (fd < 0) {
        fd = received;
      } else {
        close(received);
      }
    }
  }
  return fd;
}

bool SendWithDescriptor(int socket, const void* data, std::size_t size, int fd) {
  iovec bytes{const_cast<void*>(data), size};
  // Room for exactly one int; the alignment lets CMSG_FIRSTHDR place the header at the buffer's
  // start.
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
  msghdr message{};
  message.msg_iov = &bytes;
  message.msg_iovlen = 1;
  message.msg_control = control.data();
  message.msg_controllen = control.size();
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
  ssize_t sent = 0;
  do {
    sent = sendmsg(socket, &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  // The descriptor travels only with this first sendmsg; if it wrote part of the data, the rest
  // goes out plainly, and the receiver picks the descriptor up with its first read.
  if (sent <= 0) return false;
  const auto done = static_cast<std::size_t>(sent);
  return done == size || SendAll(socket, static_cast<const char*>(data) + done, size - done);
}

}  // namespace

bool SendRequest(int socket, const DecodeRequest& request, int fd) {
  return SendWithDescriptor(socket, &request, sizeof request, fd);
}

bool ReceiveRequest(int socket, DecodeRequest& request, int& fd) {
  return ReceiveWithDescriptor(socket, &request, sizeof request,
                               std::chrono::steady_clock::time_point::max(),
                               fd) == ReceiveOutcome::Received;
}

namespace {

// A page file's bytes go the way an image's rows go.
bool SendPageFile(int socket, DecodedPage& page, PageMemory& memory) {
  // A null pointer means the page memory cannot hold this size, including the empty one used when
  // the request names no slot.
  std::uint8_t* bytes = memory.Writable(page.file.size());
  if (bytes != nullptr) {
    std::memcpy(bytes, page.file.data(), page.file.size());
    // The flag is set before the header goes out, so the receiver knows to read the bytes from
    // page memory instead of the socket.
    page.reply.inPageMemory = 1;
    return SendAll(socket, &page.reply, sizeof page.reply);
  }
  return SendAll(socket, &page.reply, sizeof page.reply) &&
         SendAll(socket, page.file.data(), page.file.size());
}

}  // namespace

bool SendReply(int socket, DecodedPage page, PageMemory& memory) {
  if (page.reply.status == DecodeStatus::Decoded && !page.file.empty()) {
    return SendPageFile(socket, page, memory);
  }
  const bool image = page.reply.status == DecodeStatus::Decoded && page.bitmap;
  // When the image does not fit the page memory, the header, palette and rows follow on the socket
  // in that order, the order ReceiveImage reads them.
  if (image && WriteImageTo(memory, page.reply, page.bitmap.get())) {
    page.reply.inPageMemory = 1;
    return SendAll(socket, &page.reply, sizeof page.reply);
  }
  if (!SendAll(socket, &page.reply, sizeof page.reply)) return false;
  // Failures and over-limit replies are the header alone.
  if (!image) return true;
  return SendAll(socket, FreeImage_GetPalette(page.bitmap.get()), PaletteBytes(page.reply)) &&
         SendAll(socket, FreeImage_GetBits(page.bitmap.get()), page.reply.pixelBytes);
}

ReceiveOutcome ReceiveWithDescriptor(int socket, void* buffer, std::size_t size,
                                     std::chrono::steady_clock::time_point deadline, int& fd) {
  // fd stays -1 unless recvmsg actually read bytes.
  fd = -1;
  for (;;) {
    pollfd ready{socket, POLLIN, 0};
    const int polled = poll(&ready, 1, RemainingMilliseconds(deadline));
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) return ReceiveOutcome::Closed;
    if (polled == 0) return ReceiveOutcome::TimedOut;
    break;
  }
  iovec data{buffer, size};
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control.data();
  message.msg_controllen = control.size();
  ssize_t received = 0;
  do {
    // Received descriptors get close-on-exec, so no spawned process inherits them.
    received = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
  } while (received < 0 && errno == EINTR);
  // Zero bytes means the other end closed the socket.
  if (received <= 0) return ReceiveOutcome::Closed;
  fd = DescriptorIn(message);
  const auto got = static_cast<std::size_t>(received);
  if (got == size) return ReceiveOutcome::Received;
  return ReceiveExactly(socket, static_cast<char*>(buffer) + got, size - got, deadline);
}

ReceiveOutcome ReceiveExactly(int socket, void* buffer, std::size_t size,
                              std::chrono::steady_clock::time_point deadline) {
  auto* bytes = static_cast<char*>(buffer);
  while (size > 0) {
    pollfd ready{socket, POLLIN, 0};
    const int polled = poll(&ready, 1, RemainingMilliseconds(deadline));
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) return ReceiveOutcome::Closed;
    if (polled == 0) return ReceiveOutcome::TimedOut;
    // The poll before each recv keeps a stalled peer from blocking past the deadline.
    const ssize_t received = recv(socket, bytes, size, 0);
    if (received < 0 && errno == EINTR) continue;
    if (received <= 0) return ReceiveOutcome::Closed;
    bytes += received;
    size -= static_cast<std::size_t>(received);
  }
  return ReceiveOutcome::Received;
}

}  // namespace markwise
