/*
 * Renders one page of a PDF through the image decoder, reduces it to two colours with ink as the
 * set bit, and saves it as a Group 4 TIFF in the given folder, returning the file's path or why
 * there is none.
 */
#include "engine/pipeline/pdf_blank_form.h"

#include "decode/freeimage_bitmap.h"
#include "decode/image_decoding.h"
#include "engine/pipeline/document_splitting.h"
#include "engine/storage/folder_listing.h"

namespace markwise {

Expected<std::string> WritePdfBlankFormPage(const std::string& pdf, int page,
                                            const std::string& folder) {
  using Written = Expected<std::string>;
  if (page < 1) return Written::Failure("the page number must be 1 or more");
  // The decoder counts pages from 0, so page 3 renders index 2.
  const DecodedImage rendered = DecodeImageFile(pdf, kPdfFormat, 0, page - 1);
  if (!rendered) {
    return Written::Failure("page " + std::to_string(page) + " of the PDF cannot be rendered" +
                            (rendered.reason.empty() ? "" : ": " + rendered.reason));
  }
  // Ink as the set bit, white then black: a TIFF every part of the program
  // takes as it is stored.
  const FiBitmap bilevel = ThresholdToBilevel(rendered.bitmap.get());
  // Either the reduction or the inversion failing gives this same reason.
  if (!bilevel || !InvertBilevel(bilevel.get())) {
    return Written::Failure("the rendered page cannot be reduced to two colours");
  }
  const std::string path = folder + PageFileName(FileNameOf(pdf), page, page);
  // The path is returned only once the save has succeeded.
  if (!SaveGroup4Tiff(bilevel.get(), path)) return Written::Failure("cannot write " + path);
  return path;
}

}  // namespace markwise
