/*
 * Reduces a blank form to one-bit ink in the same way the run reduces its pages. Images that are
 * not bitmaps are first brought to standard depth. A fixed level goes through FreeImage_Threshold
 * and is then inverted, while the automatic threshold builds a grey plane and applies
 * AdaptiveThreshold. TwoColourBlankForm keeps a one-bit form's pixels and only flips them when the
 * set bit is the lighter colour.
 */
#include "engine/pipeline/blank_form_ink.h"

#include <optional>

#include "decode/grey_plane.h"
#include "engine/analysis/adaptive_threshold.h"

namespace markwise {

namespace {

// The stated resolution sizes the paper neighbourhoods; none is taken as 300 dpi.
std::optional<BilevelImage> AutomaticInk(FIBITMAP* form, FREE_IMAGE_FORMAT format) {
  std::optional<GreyImage> grey = GreyPlaneOf(form);
  if (!grey) return std::nullopt;
  grey->dpiX = StatedDpi(FreeImage_GetDotsPerMeterX(form), format);
  grey->dpiY = StatedDpi(FreeImage_GetDotsPerMeterY(form), format);
  return AdaptiveThreshold(*grey);
}

}  // namespace

FiBitmap ReduceBlankForm(FIBITMAP* form, FREE_IMAGE_FORMAT format, InkThreshold threshold) {
  FiBitmap standard;
  // `standard` owns the converted copy and must outlive every later use of `form`, because `form`
  // then points into it.
  if (FreeImage_GetImageType(form) != FIT_BITMAP) {
    standard = ToStandardDepth(form);
    if (!standard) return {};
    form = standard.get();
  }
  if (!threshold.Automatic()) {
    FiBitmap reduced(FreeImage_Threshold(form, threshold.level));
    // The threshold's colour map is black, white: the clear bit is ink.
    if (!reduced || !InvertBilevel(reduced.get())) return {};
    return reduced;
  }
  const std::optional<BilevelImage> ink = AutomaticInk(form, format);
  if (!ink) return {};
  return BitmapFromBilevel(*ink);
}

FiBitmap TwoColourBlankForm(FIBITMAP* form, FREE_IMAGE_FORMAT format, InkThreshold threshold) {
  if (FreeImage_GetImageType(form) != FIT_BITMAP || FreeImage_GetBPP(form) != 1) {
    return ReduceBlankForm(form, format, threshold);
  }
  FiBitmap copy(FreeImage_Clone(form));
  // A failed clone is returned as null. Inversion runs only when the set bit is not the darker
  // colour, and if it fails the result is null.
  if (copy && !SetBitIsDarker(copy.get()) && !InvertBilevel(copy.get())) return {};
  return copy;
}

}  // namespace markwise
