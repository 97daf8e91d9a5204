#pragma once

#include <cmath>

namespace markwise {

// Window sizes are given in twips (1/1440 inch); at 96 dots per inch a screen
// pixel is 15 of them.
inline constexpr int kTwipsPerPixel = 15;

inline int PixelsFromTwips(int twips) {
  return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel));
}

inline int TwipsFromPixels(int pixels) {
  return pixels * kTwipsPerPixel;
}

}  // namespace markwise
