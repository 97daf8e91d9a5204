#pragma once

#include <cstdint>

#include "engine/analysis/bilevel_image.h"

namespace markwise {

// Set bits of the page's columns 0 .. width-1.
std::int64_t InkPixels(const BilevelImage& page);

// A page with almost no ink, fewer than one pixel in a thousand: the blank
// back of a sheet scanned on both sides. Every form carries far more print.
bool IsBlankPage(const BilevelImage& page);

}  // namespace markwise
