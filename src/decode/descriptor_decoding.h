#pragma once

#include <cstdint>
#include <vector>

#include "decode/decode_protocol.h"
#include "decode/freeimage_bitmap.h"

namespace markwise {

// The answer to one request: the reply to send and, when it holds an image
// with pixels or a header, that image.
struct DecodedPage {
  DecodeReply reply;
  FiBitmap bitmap;
  std::vector<std::uint8_t> file;  // a page file's bytes (PageAsFile)
};

// Serves a request on an open file, never by its name: the decoder process
// receives the descriptor and may open nothing itself. Takes ownership of fd.
// Where the format can give its header alone, the header is read first, and
// an image over the request's pixel limit is refused before it is decoded.
DecodedPage DecodeDescriptor(int fd, const DecodeRequest& request);

}  // namespace markwise
