#pragma once

#include <FreeImage.h>

#include <QImage>
#include <QSize>
#include <functional>
#include <string>

#include "engine/analysis/bilevel_image.h"

namespace markwise {

// A FreeImage bitmap as a QImage, copied row by row (FreeImage keeps the
// bottom row first). A one-bit page stays one bit (Format_Mono with the
// bitmap's two palette colours), so a scanned page costs an eighth of a byte
// per pixel and needs no decoding by Qt; every other depth becomes 32 bits.
QImage ImageFromBitmap(FIBITMAP* bitmap);

// A page in memory, ink black on white, one bit per pixel (Format_Mono), its
// top row first.
QImage ImageFromBilevel(const BilevelImage& page);

// The first page of an image file in any format FreeImage reads; a null
// image when it cannot be read.
QImage LoadPageImage(const std::string& path);

// Calls `each` with every page of a multi-page file (TIFF, GIF) in order, or
// with the one page of any other image file; returns the number of pages
// given. A page that cannot be read is given as a null image, so page
// numbers stay in step.
int ForEachPageImage(const std::string& path, const std::function<void(const QImage&)>& each);

}  // namespace markwise
