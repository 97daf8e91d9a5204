#pragma once

#include <cstdint>
#include <vector>

namespace markwise {

// A page as eight-bit grey levels, 0 black and 255 white, one byte a pixel:
// `height` rows of `width` bytes, row 0 at the bottom of the page as in a
// BilevelImage.
struct GreyImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t dpiX = 0;  // 0 when the file states none
  std::int32_t dpiY = 0;
  std::vector<std::uint8_t> levels;

  bool empty() const { return width <= 0 || height <= 0; }

  // The level at (x, y); the caller keeps 0 <= x < width, 0 <= y < height.
  std::uint8_t At(std::int32_t x, std::int32_t y) const {
    return levels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
  std::uint8_t* Row(std::int32_t y) {
    return levels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
  }
  const std::uint8_t* Row(std::int32_t y) const {
    return levels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
  }

  // A page of one level throughout.
  static GreyImage Filled(std::int32_t width, std::int32_t height, std::uint8_t level) {
    GreyImage image;
    image.width = width;
    image.height = height;
    image.levels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), level);
    return image;
  }
};

}  // namespace markwise
