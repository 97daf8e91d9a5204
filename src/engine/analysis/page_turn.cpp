#include "engine/analysis/page_turn.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace markwise {

// Rows are read and written eight bytes at a time, first byte lowest.
static_assert(std::endian::native == std::endian::little);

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

// The bits of each byte of a word in the opposite order.
std::uint64_t ReversedBytes(std::uint64_t x) {
  x = ((x >> 1) & 0x5555555555555555ull) | ((x & 0x5555555555555555ull) << 1);
  x = ((x >> 2) & 0x3333333333333333ull) | ((x & 0x3333333333333333ull) << 2);
  return ((x >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((x & 0x0F0F0F0F0F0F0F0Full) << 4);
}

// Pixels 0 .. count-1 of a row (count < 64) at the bottom of a word, pixel
// 0 highest.
std::uint64_t RowStart(const std::uint8_t* in, std::int32_t count) {
  std::uint64_t word = 0;
  for (std::int32_t k = 0; 8 * k < count; ++k) word |= std::uint64_t{in[k]} << (56 - 8 * k);
  word &= ~std::uint64_t{0} << (64 - count);
  return word >> (64 - count);
}

// Output word m, pixels 64m .. 64m+63, takes input pixels width-1-64m down
// to width-64-64m: read as a word, turned end to end, and stored first byte
// first, so only the bits of each byte turn. Rows are whole 32-bit words,
// so the last store may be half.
void StoreReversed(std::uint64_t bits, std::int32_t m, std::uint8_t* out, std::int32_t outPitch) {
  const std::uint64_t reversed = ReversedBytes(bits);
  std::uint8_t* to = out + 8 * static_cast<std::size_t>(m);
  if (8 * m + 8 <= outPitch) {
    std::memcpy(to, &reversed, 8);
  } else {
    std::memcpy(to, &reversed, 4);
  }
}

// Pixels 0 .. width-1 of a row put into `out` the other way round: pixel x
// at width-1-x; what lies past the width is left out, and white words of
// `out` are not written.
void ReverseRow(const std::uint8_t* in, std::int32_t width, std::uint8_t* out,
                std::int32_t outPitch) {
  // Many rows are paper from end to end: eight bytes at a time find them.
  const auto bytes = static_cast<std::size_t>((width + 7) / 8);
  std::uint64_t any = 0;
  std::size_t b = 0;
  for (; b + 8 <= bytes; b += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, in + b, 8);
    any |= word;
  }
  for (; b < bytes; ++b) any |= in[b];
  if (any == 0) return;
  // Words lying wholly on the row start at pixel width-64-64m, always the
  // same bit into a byte; the byte after holds their last pixels unless
  // that bit is 0.
  const std::int32_t whole = width / 64;
  const auto bit = static_cast<unsigned>(width % 8);
  auto byte = static_cast<std::size_t>(whole > 0 ? (width - 64) / 8 : 0);
  for (std::int32_t m = 0; m < whole; ++m, byte -= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, in + byte, 8);
    const std::uint64_t next = bit == 0 ? 0 : in[byte + 8];
    if ((word | next) == 0) continue;
    StoreReversed(__builtin_bswap64(word) << bit | next >> (8 - bit), m, out, outPitch);
  }
  const std::int32_t rest = width % 64;
  if (rest == 0) return;
  const std::uint64_t bits = RowStart(in, rest);
  if (bits != 0) StoreReversed(bits, whole, out, outPitch);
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
    for (std::int32_t b0 = 0; b0 < bytes; b0 += 8) {
      // Eight bytes of each of the strip's rows, first byte lowest; a white
      // stretch of 8 x 64 pixels is passed over whole.
      std::array<std::uint64_t, 8> words{};
      std::uint64_t any = 0;
      const auto count = static_cast<std::size_t>(std::min(8, bytes - b0));
      for (std::int32_t k = 0; k < rows; ++k) {
        const std::uint8_t* from =
            strip + static_cast<std::size_t>(k) * pitch + static_cast<std::size_t>(b0);
        std::uint64_t& word = words[static_cast<std::size_t>(k)];
        if (count == 8) {
          std::memcpy(&word, from, 8);
        } else {
          std::memcpy(&word, from, count);
        }
        any |= word;
      }
      if (any == 0) continue;
      for (std::int32_t b = b0; b < b0 + static_cast<std::int32_t>(count); ++b) {
        std::uint64_t block = 0;
        for (std::int32_t k = 0; k < rows; ++k) {
          const std::uint64_t byte = words[static_cast<std::size_t>(k)] >> (8 * (b - b0)) & 0xFFu;
          block |= byte << (56 - 8 * k);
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
      ReverseRow(in, page.width, rowOf(turned, page.height - 1 - y), turned.pitch);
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
      std::fill(out, out + turned.pitch, std::uint8_t{0});  // ReverseRow leaves white words
      ReverseRow(row.data(), turned.width, out, turned.pitch);
    }
  }
  return turned;
}

}  // namespace markwise
