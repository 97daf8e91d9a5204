#pragma once

#include <cstdint>
#include <span>

namespace markwise::fuzz {

// What the program does with a decoder's reply and the memory file sent with
// it: the reply is checked, the image made and read in, then turned into a
// page as a scan is. A decoder taken over by a crafted file can send anything.
// True when an image came of it.
bool RunDecoderReplyInput(std::span<const std::uint8_t> bytes);

}  // namespace markwise::fuzz
