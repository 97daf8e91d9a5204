#pragma once

#include <FreeImage.h>

#include <memory>

#include "decode/descriptor_reader.h"
#include "decode/freeimage_bitmap.h"

namespace markwise {

// The file being decoded, and whether the decoder asked for bytes past its
// end: a JPEG or PCX file cut short is otherwise filled up and read as if it
// were whole, with marks made up where the file ends.
struct DescriptorSource {
  DescriptorReader& file;
  bool readPastEnd = false;
};

// The image library's reading through a DescriptorSource (its handle);
// nothing is ever written.
FreeImageIO DescriptorIo();

struct MultiPageCloser {
  void operator()(FIMULTIBITMAP* pages) const { FreeImage_CloseMultiBitmap(pages, 0); }
};
using MultiPage = std::unique_ptr<FIMULTIBITMAP, MultiPageCloser>;

// The pages of a multi-page file opened read-only; null when it cannot be read.
MultiPage OpenPages(FREE_IMAGE_FORMAT format, DescriptorSource& source, int flags);

// A copy of page `page` (from 0) of an open multi-page file; null when there
// is no such page or it cannot be read.
FiBitmap CopyOfPage(FIMULTIBITMAP* pages, int page);

}  // namespace markwise
