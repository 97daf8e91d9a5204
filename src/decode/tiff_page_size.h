#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "decode/descriptor_reader.h"

namespace markwise {

struct StatedSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  unsigned bpp = 0;               // bits per sample times samples per pixel
  std::uint32_t compression = 1;  // the TIFF compression code; 1 is none
};

// The size a classic TIFF file states for its first page, read from its first
// directory alone. The image library's header-only load parses every tag of
// the page and costs a third of decoding a scanned page; this reads a few
// dozen bytes. None when the file is not a classic TIFF or its directory
// cannot be read (BigTIFF, damaged); the caller then asks the library. Leaves
// the file's position where it was.
std::optional<StatedSize> TiffFirstPageSize(DescriptorReader& file);

// The size and compression of every page of a classic TIFF file, directory
// after directory, up to maxPages + 1 pages (a count beyond the most taken
// needs no more). None when any directory cannot be read or the chain of
// directories loops. Leaves the file's position where it was.
std::optional<std::vector<StatedSize>> TiffPageSizes(DescriptorReader& file, std::size_t maxPages);

// The pixels of all the pages together.
std::uint64_t TotalPixels(const std::vector<StatedSize>& pages);

}  // namespace markwise
