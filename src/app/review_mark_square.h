#pragma once

#include <cstdint>
#include <string>

#include "engine/analysis/bubble_search.h"
#include "engine/analysis/bubble_shift.h"
#include "engine/analysis/mark_reading.h"
#include "engine/analysis/profile.h"

namespace markwise {

// A page image's resolution in dots per inch as the page loader derives it
// from the file; 0 where the file states none or cannot be read.
struct PageResolution {
  std::int32_t dpiX = 0;
  std::int32_t dpiY = 0;
};

// Reads only the image file's header.
PageResolution PageResolutionOf(const std::string& imagePath);

// Page dpi over profile dpi per axis in single precision; 1 on an axis where
// either is unknown, so a page without resolution is drawn unscaled.
PageScale ReviewScaleOf(PageResolution page, const Profile& profile);

// Where bubble k's mark lies on the page view: centre round(L sx + dx),
// round(H - T sy + dy), radius round(R sx), then the square of that circle at
// the view's zoom and scroll - the same square the reading drew.
MarkSquare BubbleMarkSquare(const OmrBubble& bubble, PageScale scale, Shift shift,
                            std::int32_t pageHeight, double zoomPercent, double scrollX,
                            double scrollY);

}  // namespace markwise
