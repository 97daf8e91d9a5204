#pragma once

#include <chrono>
#include <cstddef>

#include "decode/decode_protocol.h"
#include "decode/descriptor_decoding.h"
#include "decode/page_memory.h"

namespace markwise {

// The two ends of the socket between the program and its decoder process.
// Every send leaves SIGPIPE alone: a decoder that died is seen as a failed
// send, not as the end of the program.

// Sends a request and the open file it is about.
bool SendRequest(int socket, const DecodeRequest& request, int fd);

// Receives a request and its file; false when the other end has gone. fd is
// -1 when no file came with the request.
bool ReceiveRequest(int socket, DecodeRequest& request, int& fd);

// Sends the reply, with the image's palette and rows in the page memory
// when it has them, or on the socket where the page memory has no room.
bool SendReply(int socket, DecodedPage page, PageMemory& memory);

enum class ReceiveOutcome { Received, Closed, TimedOut };

// Reads exactly `size` bytes before the deadline, and the descriptor sent
// with them (-1 when none came).
ReceiveOutcome ReceiveWithDescriptor(int socket, void* buffer, std::size_t size,
                                     std::chrono::steady_clock::time_point deadline, int& fd);

// Reads exactly `size` bytes before the deadline.
ReceiveOutcome ReceiveExactly(int socket, void* buffer, std::size_t size,
                              std::chrono::steady_clock::time_point deadline);

}  // namespace markwise
