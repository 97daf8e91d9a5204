#pragma once

#include <FreeImage.h>

#include <optional>
#include <string>
#include <string_view>

#include "decode/freeimage_bitmap.h"
#include "engine/analysis/expected.h"
#include "engine/analysis/ink_threshold.h"

namespace markwise {

// The blank-form image of a profile as the window shows it. Blank forms come
// as TIF, JPG or PNG; the page view and the thumbnail strip show two-colour
// TIFF pages, so JPEG and PNG forms are shown through a converted copy.

// The format a blank form is read as, by its extension in any case: TIF as
// TIFF, JPG as JPEG, PNG as PNG; none for any other extension.
std::optional<FREE_IMAGE_FORMAT> BlankFormFormatOf(std::string_view path);

// True for the JPEG and PNG forms and for grey or colour TIFF forms, which are
// shown through a copy.
bool NeedsTwoColourCopy(const std::string& path);

// Loads a blank form as two colours, ink as the set bit while the page still
// looks as it did: a grey or colour form reduced by `threshold`, as its pages
// are read.
Expected<FiBitmap> LoadTwoColourForm(const std::string& path, FREE_IMAGE_FORMAT format,
                                     InkThreshold threshold);

// Writes that two-colour page to copyPath as a TIFF with CCITT Group 4
// compression. A copy left by an earlier call is removed first, so a failure
// never leaves another form's page under that name.
Status WriteTwoColourCopy(const std::string& path, FREE_IMAGE_FORMAT format, InkThreshold threshold,
                          const std::string& copyPath);

// A white one-bit page, letter size at 100 dpi, standing in for an image that
// cannot be shown.
FiBitmap BlankPage();

}  // namespace markwise
