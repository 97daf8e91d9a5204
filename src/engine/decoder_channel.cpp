/*
 * Carries decode work over a Unix socket. SendRequest sends a DecodeRequest as raw bytes with one
 * file descriptor attached through SCM_RIGHTS, and ReceiveRequest takes both back, finishing a
 * partly read struct. SendReply writes the reply struct and, for a decoded page, the palette and
 * then the pixel bytes of the FreeImage bitmap, which the reader must take in that order.
 * ReceiveExactly reads a fixed byte count before a deadline. Sends use MSG_NOSIGNAL, so a closed
 * peer shows up as a failed call, and each call retries on EINTR.
 */
#include "engine/decoder_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace markwise {

namespace {

// Loops over partial sends; a zero or a failed send other than EINTR stops it with false.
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

// Clamped at zero, so once the deadline has passed poll returns at once.
int RemainingMilliseconds(std::chrono::steady_clock::time_point deadline) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  const auto left = duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

bool SendRequest(int socket, const DecodeRequest& request, int fd) {
  iovec data{const_cast<DecodeRequest*>(&request), sizeof request};
  // Room for exactly one descriptor, aligned as cmsghdr needs.
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
  msghdr message{};
  message.msg_iov = &data;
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
  // Succeeds only when one sendmsg took the whole struct; a short send is not continued.
  return sent == static_cast<ssize_t>(sizeof request);
}

bool ReceiveRequest(int socket, DecodeRequest& request, int& fd) {
  // Starts at -1, so a failed call or a message without a descriptor leaves no descriptor behind.
  fd = -1;
  iovec data{&request, sizeof request};
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control.data();
  message.msg_controllen = control.size();
  ssize_t received = 0;
  do {
    received = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
  } while (received < 0 && errno == EINTR);
  if (received <= 0) return false;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
       header = CMSG_NXTHDR(&message, header)) {
    // Only a rights header carrying exactly one int is taken; if several match, the last one wins.
    if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS &&
        header->cmsg_len == CMSG_LEN(sizeof(int))) {
      std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    }
  }
  // The request may arrive in pieces on a stream socket; the file comes with
  // its first byte.
  const auto got = static_cast<std::size_t>(received);
  if (got < sizeof request &&
      ReceiveExactly(socket, reinterpret_cast<char*>(&request) + got, sizeof request - got,
                     std::chrono::steady_clock::time_point::max()) != ReceiveOutcome::Received) {
    // The descriptor already taken is closed here, so a failed receipt leaks none.
    if (fd >= 0) close(fd);
    return false;
  }
  return true;
}

bool SendReply(int socket, const DecodedPage& page) {
  if (!SendAll(socket, &page.reply, sizeof page.reply)) return false;
  // Failure replies, or a reply without a bitmap, end after the reply struct.
  if (page.reply.status != DecodeStatus::Decoded || !page.bitmap) return true;
  if (page.reply.colours > 0 && !SendAll(socket, FreeImage_GetPalette(page.bitmap.get()),
                                         std::size_t{page.reply.colours} * sizeof(RGBQUAD))) {
    return false;
  }
  if (page.reply.pixelBytes == 0) return true;
  return SendAll(socket, FreeImage_GetBits(page.bitmap.get()), page.reply.pixelBytes);
}

ReceiveOutcome ReceiveExactly(int socket, void* buffer, std::size_t size,
                              std::chrono::steady_clock::time_point deadline) {
  auto* bytes = static_cast<char*>(buffer);
  // time_point::max means no deadline, and poll then waits with -1.
  const bool forever = deadline == std::chrono::steady_clock::time_point::max();
  while (size > 0) {
    pollfd ready{socket, POLLIN, 0};
    // The wait is recomputed before each poll, so the whole read stays within the deadline.
    const int polled = poll(&ready, 1, forever ? -1 : RemainingMilliseconds(deadline));
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0) return ReceiveOutcome::Closed;
    // A timeout is reported even when part of the buffer has already arrived.
    if (polled == 0) return ReceiveOutcome::TimedOut;
    const ssize_t received = recv(socket, bytes, size, 0);
    if (received < 0 && errno == EINTR) continue;
    if (received <= 0) return ReceiveOutcome::Closed;
    bytes += received;
    size -= static_cast<std::size_t>(received);
  }
  return ReceiveOutcome::Received;
}

}  // namespace markwise
