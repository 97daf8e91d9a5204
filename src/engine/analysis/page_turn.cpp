#include "engine/analysis/page_turn.h"

#include <utility>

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

BilevelImage TurnPage(const BilevelImage& page, std::int32_t clockwise) {
  if (clockwise != 90 && clockwise != 180 && clockwise != 270) return page;
  const bool across = clockwise != 180;
  BilevelImage turned =
      BilevelImage::Blank(across ? page.height : page.width, across ? page.width : page.height,
                          across ? page.dpiY : page.dpiX, across ? page.dpiX : page.dpiY);
  const std::int32_t w = page.width, h = page.height;
  for (std::int32_t y = 0; y < h; ++y) {
    const std::uint8_t* row =
        page.bits.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(page.pitch);
    for (std::int32_t byte = 0; byte * 8 < w; ++byte) {
      const std::uint8_t bits = row[byte];
      if (bits == 0) continue;
      for (std::int32_t bit = 0; bit < 8; ++bit) {
        const std::int32_t x = byte * 8 + bit;
        if (x >= w || (bits & (0x80u >> bit)) == 0) continue;
        switch (clockwise) {
          case 90:
            turned.SetInk(y, w - 1 - x, true);
            break;
          case 180:
            turned.SetInk(w - 1 - x, h - 1 - y, true);
            break;
          default:
            turned.SetInk(h - 1 - y, x, true);
            break;
        }
      }
    }
  }
  return turned;
}

}  // namespace markwise
