#pragma once

#include <cstdint>
#include <vector>

namespace markwise {

// A loaded page reduced to one bit per pixel, ink as a set bit.
//
// The bits are kept exactly as the image library stores them: rows of `pitch`
// bytes (padded to whole 32-bit words), row 0 at the bottom of the page, the
// most significant bit of a byte the leftmost pixel. So the grid of the page is
// (0 .. gridWidth-1) x (0 .. height-1) with gridWidth = pitch * 8 >= width, and
// the page's top-left pixel is (0, height - 1).
struct BilevelImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t pitch = 0;
  std::int32_t gridWidth = 0;
  std::int32_t dpiX = 0;
  std::int32_t dpiY = 0;
  std::vector<std::uint8_t> bits;  // height rows of pitch bytes

  bool empty() const { return width <= 0 || height <= 0; }

  // Ink at grid point (x, y); the caller keeps 0 <= x < gridWidth, 0 <= y < height.
  bool Ink(std::int32_t x, std::int32_t y) const {
    const std::uint8_t byte = bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch) +
                                   static_cast<std::size_t>(x >> 3)];
    return (byte & (0x80u >> (x & 7))) != 0;
  }
  // Ink at (x, y), white outside the grid.
  bool InkOrWhite(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= gridWidth || y >= height) return false;
    return Ink(x, y);
  }
  void SetInk(std::int32_t x, std::int32_t y, bool ink) {
    std::uint8_t& byte = bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch) +
                              static_cast<std::size_t>(x >> 3)];
    const auto mask = static_cast<std::uint8_t>(0x80u >> (x & 7));
    byte = ink ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
  }

  // A white page of the given size, rows padded to 32-bit words as the library does.
  static BilevelImage Blank(std::int32_t width, std::int32_t height, std::int32_t dpiX = 0,
                            std::int32_t dpiY = 0) {
    BilevelImage image;
    image.width = width;
    image.height = height;
    image.pitch = ((width + 31) / 32) * 4;
    image.gridWidth = image.pitch * 8;
    image.dpiX = dpiX;
    image.dpiY = dpiY;
    image.bits.assign(static_cast<std::size_t>(image.pitch) * static_cast<std::size_t>(height), 0);
    return image;
  }
};

}  // namespace markwise
