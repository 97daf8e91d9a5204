#include "engine/analysis/page_turn.h"

#include <algorithm>
#include <array>
#include <vector>

namespace markwise {

AffineTransform TurnOfGrid(std::int32_t width, std::int32_t height, std::int32_t clockwise) {
  const double w = width - 1, h = height - 1;
  switch (clockwise) {
    case 90:
      return {0, 1, 0, -1, 0, w};  // (y, W-1-x)
    case 180:
      return {-1, 0, w, 0, -1, h};  // (W-1-x, H-1-y)
    case 270:
      return {0, -1, h, 1, 0, 0};  // (H-1-y, x)
    default:
      return {};
  }
}

namespace {

std::array<std::uint8_t, 256> ReversedBytes() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned reversed = 0;
    for (unsigned bit = 0; bit < 8; ++bit) reversed |= ((byte >> bit) & 1u) << (7 - bit);
    table[byte] = static_cast<std::uint8_t>(reversed);
  }
  return table;
}

// Pixels 0 .. width-1 of a row put into `out` the other way round, pixel x at
// width-1-x; what lies past the width is left out.
void ReverseRow(const std::uint8_t* in, std::int32_t width, std::uint8_t* out) {
  static const std::array<std::uint8_t, 256> kReversed = ReversedBytes();
  const std::int32_t bytes = (width + 7) / 8;
  // Byte by byte the row turns about its last whole byte's end; the pixels
  // then lie `spare` places too far right.
  const std::int32_t spare = bytes * 8 - width;
  for (std::int32_t j = 0; j < bytes; ++j) {
    const unsigned here = kReversed[in[bytes - 1 - j]];
    const unsigned next = j + 1 < bytes ? kReversed[in[bytes - 2 - j]] : 0u;
    out[j] = static_cast<std::uint8_t>((here << spare | next >> (8 - spare)) & 0xFFu);
  }
}

// An 8 x 8 block of pixels, row k in byte 7-k from the bottom, turned about
// its diagonal so that row k holds what column k held.
std::uint64_t TransposeBlock(std::uint64_t x) {
  std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x ^= t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x ^= t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  x ^= t ^ (t << 28);
  return x;
}

// Each pixel (x, y) of the page to (y, x) of `out`, row x counted from the
// bottom or, with `fromTop`, from the top: eight rows and eight columns at a
// time, passing over white blocks.
void Transpose(const BilevelImage& page, bool fromTop, BilevelImage& out) {
  const std::int32_t bytes = (page.width + 7) / 8;
  const auto pitch = static_cast<std::size_t>(page.pitch);
  for (std::int32_t y0 = 0; y0 < page.height; y0 += 8) {
    const std::int32_t rows = std::min(8, page.height - y0);
    const std::uint8_t* strip = page.bits.data() + static_cast<std::size_t>(y0) * pitch;
    for (std::int32_t b = 0; b < bytes; ++b) {
      std::uint64_t block = 0;
      for (std::int32_t k = 0; k < rows; ++k) {
        block |=
            std::uint64_t{strip[static_cast<std::size_t>(k) * pitch + static_cast<std::size_t>(b)]}
            << (56 - 8 * k);
      }
      if (block == 0) continue;
      block = TransposeBlock(block);
      for (std::int32_t j = 0; j < 8 && 8 * b + j < page.width; ++j) {
        const auto column = static_cast<std::uint8_t>(block >> (56 - 8 * j));
        if (column == 0) continue;
        const std::int32_t x = 8 * b + j;
        const std::int32_t row = fromTop ? page.width - 1 - x : x;
        out.bits[static_cast<std::size_t>(row) * static_cast<std::size_t>(out.pitch) +
                 static_cast<std::size_t>(y0 / 8)] = column;
      }
    }
  }
}

}  // namespace

BilevelImage TurnPage(const BilevelImage& page, std::int32_t clockwise) {
  if (clockwise != 90 && clockwise != 180 && clockwise != 270) return page;
  const bool across = clockwise != 180;
  BilevelImage turned =
      BilevelImage::Blank(across ? page.height : page.width, across ? page.width : page.height,
                          across ? page.dpiY : page.dpiX, across ? page.dpiX : page.dpiY);
  const auto rowOf = [](BilevelImage& image, std::int32_t y) {
    return image.bits.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.pitch);
  };
  if (clockwise == 180) {
    // (W-1-x, H-1-y): each row turned end to end into the row mirrored.
    for (std::int32_t y = 0; y < page.height; ++y) {
      const std::uint8_t* in =
          page.bits.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(page.pitch);
      ReverseRow(in, page.width, rowOf(turned, page.height - 1 - y));
    }
  } else if (clockwise == 90) {
    Transpose(page, true, turned);  // (y, W-1-x)
  } else {
    // (H-1-y, x): the transposed rows each turned end to end.
    Transpose(page, false, turned);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(turned.pitch));
    for (std::int32_t y = 0; y < turned.height; ++y) {
      std::uint8_t* out = rowOf(turned, y);
      std::copy(out, out + turned.pitch, row.begin());
      std::fill(out, out + turned.pitch, std::uint8_t{0});
      ReverseRow(row.data(), turned.width, out);
    }
  }
  return turned;
}

}  // namespace markwise
