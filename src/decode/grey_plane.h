#pragma once

#include <FreeImage.h>

#include <optional>

#include "engine/analysis/grey_image.h"

namespace markwise {

// The page's luminance as the library's threshold sees it: an eight-bit grey
// page as it is, any other eight-bit page through its colour map, and 4, 16,
// 24 and 32-bit pages by Rec. 709 luminance. Nothing for a page of another
// type or depth, or when memory runs out. The resolution is left at 0.
std::optional<GreyImage> GreyPlaneOf(FIBITMAP* bitmap);

}  // namespace markwise
