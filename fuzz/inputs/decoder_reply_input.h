#pragma once

#include <cstdint>
#include <span>

namespace markwise::fuzz {

// What the program does with a decoder's reply and the memory file sent with
// it: the reply is checked against a request for the page, or failing that
// for the page's header alone, the image made and read in, then used as a
// scan or a header is. A decoder taken over by a crafted file can send
// anything. True when an image came of it.
bool RunDecoderReplyInput(std::span<const std::uint8_t> bytes);

}  // namespace markwise::fuzz
