#pragma once

#include <cstdint>

#include "engine/analysis/affine_transform.h"
#include "engine/analysis/bilevel_image.h"

namespace markwise {

// The page turned clockwise, as seen, by 0, 90, 180 or 270 degrees: pixel
// for pixel, so nothing is lost; a quarter turn swaps width and height and
// the two resolutions. Any other angle gives the page unchanged.
BilevelImage TurnPage(const BilevelImage& page, std::int32_t clockwise);

// Where grid point (x, y) of a width x height page lands when the page is
// turned so (rows count from the bottom).
AffineTransform TurnOfGrid(std::int32_t width, std::int32_t height, std::int32_t clockwise);

}  // namespace markwise
