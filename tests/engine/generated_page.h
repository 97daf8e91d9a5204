#pragma once

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/analysis/bilevel_image.h"
#include "formgen/form_generator.h"

namespace markwise {

// A one-bit page of the form generator as the loader hands it over: the same
// rows, bottom first.
inline BilevelImage BilevelOf(const formgen::Page& drawn) {
  FIBITMAP* bitmap = drawn.bitmap.get();
  BilevelImage image = BilevelImage::Blank(static_cast<std::int32_t>(FreeImage_GetWidth(bitmap)),
                                           static_cast<std::int32_t>(FreeImage_GetHeight(bitmap)),
                                           drawn.truth.dpi, drawn.truth.dpi);
  EXPECT_EQ(static_cast<std::int32_t>(FreeImage_GetPitch(bitmap)), image.pitch);
  std::memcpy(image.bits.data(), FreeImage_GetBits(bitmap), image.bits.size());
  return image;
}

}  // namespace markwise
