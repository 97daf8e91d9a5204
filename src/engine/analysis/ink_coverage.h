#pragma once

#include <cstdint>

#include "engine/analysis/bilevel_image.h"

namespace markwise {

// Ink pixels of the page's columns 0 .. width-1 as a whole percentage of its
// area, rounded down.
std::int32_t InkPercent(const BilevelImage& page);

// More than half of the page is ink: a misfed black sheet, a separator of
// bars, a photograph. Such a page passes any ring test and is no form.
// Every sixteenth row is counted first; only a page near the limit is
// counted whole.
bool IsMostlyInk(const BilevelImage& page);

}  // namespace markwise
