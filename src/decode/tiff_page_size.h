#pragma once

#include <cstdint>
#include <optional>

#include "decode/descriptor_reader.h"

namespace markwise {

struct StatedSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  unsigned bpp = 0;  // bits per sample times samples per pixel
};

// The size a classic TIFF file states for its first page, read from its first
// directory alone. The image library's header-only load parses every tag of
// the page and costs a third of decoding a scanned page; this reads a few
// dozen bytes. None when the file is not a classic TIFF or its directory
// cannot be read (BigTIFF, damaged); the caller then asks the library. Leaves
// the file's position where it was.
std::optional<StatedSize> TiffFirstPageSize(DescriptorReader& file);

}  // namespace markwise
