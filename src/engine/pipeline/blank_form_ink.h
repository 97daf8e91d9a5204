#pragma once

#include "decode/freeimage_bitmap.h"
#include "engine/analysis/ink_threshold.h"

namespace markwise {

// A grey or colour blank form told into ink and paper as its filled-in pages
// will be, by the operator's Threshold, so that the profile's bubbles are
// found where the run will look for them. The result has one bit a pixel,
// ink as the set bit and a white-then-black colour map, so that it looks as
// the form did; null when the form cannot be reduced (a floating-point image,
// or memory running out).
FiBitmap ReduceBlankForm(FIBITMAP* form, FREE_IMAGE_FORMAT format, InkThreshold threshold);

// Any blank form as two colours with ink as the set bit: a one-bit form keeps
// its pixels and takes its darker colour as ink (scanners write both colour
// orders); a deeper one is reduced as above. Null when it cannot be.
FiBitmap TwoColourBlankForm(FIBITMAP* form, FREE_IMAGE_FORMAT format, InkThreshold threshold);

}  // namespace markwise
