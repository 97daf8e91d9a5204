/*
 * Reads a page image's stated resolution from its header alone, turns it into per-axis scale
 * factors against the profile's resolution, and places a bubble's mark square in the page view.
 * The resolution feeds the scale, and the scale, the bubble's shift and the page height feed the
 * square.
 */
#include "app/review_mark_square.h"

#include "decode/freeimage_bitmap.h"
#include "engine/analysis/numeric.h"
#include "engine/pipeline/page_loading.h"

namespace markwise {

namespace {

float AxisScale(std::int32_t pageDpi, std::int32_t profileDpi) {
  // A profile dpi of zero or less would divide by zero, and a page dpi below 1 is unknown, so
  // either leaves the axis unscaled; page 300 over profile 200 gives 1.5.
  if (profileDpi <= 0 || pageDpi < 1) return 1.0f;
  return static_cast<float>(pageDpi) / static_cast<float>(profileDpi);
}

}  // namespace

PageResolution PageResolutionOf(const std::string& imagePath) {
  const std::optional<FREE_IMAGE_FORMAT> format = PageFormatOf(imagePath);
  if (!format) return {};
  InitialiseImageLibrary();
  // FIF_LOAD_NOPIXELS reads only the header, so a large page costs nothing to ask about.
  const FiBitmap header = LoadBitmapAs(imagePath, *format, FIF_LOAD_NOPIXELS);
  if (!header) return {};
  return {StatedDpi(FreeImage_GetDotsPerMeterX(header.get()), *format),
          StatedDpi(FreeImage_GetDotsPerMeterY(header.get()), *format)};
}

PageScale ReviewScaleOf(PageResolution page, const Profile& profile) {
  return {AxisScale(page.dpiX, profile.DPI_X), AxisScale(page.dpiY, profile.DPI_Y)};
}

MarkSquare BubbleMarkSquare(const OmrBubble& bubble, PageScale scale, Shift shift,
                            std::int32_t pageHeight, double zoomPercent, double scrollX,
                            double scrollY) {
  const std::int32_t cx = PagePosition(ScaledProduct(bubble.L, scale.x) + shift.x);
  // T counts up from the page's bottom edge: height 3300, T 100, scale 1.5 and shift 0 give cy =
  // 3300 - 150 = 3150.
  const std::int32_t cy = PagePosition(pageHeight - ScaledProduct(bubble.T, scale.y) + shift.y);
  // The radius follows the x scale alone, so the mark stays a circle on pages with unequal axes.
  const std::int32_t r = RoundToInt16(ScaledProduct(bubble.R, scale.x));
  return MarkSquareInView(cx, cy, r, pageHeight, zoomPercent, scrollX, scrollY);
}

}  // namespace markwise
