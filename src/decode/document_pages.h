#pragma once

#include "decode/decode_protocol.h"
#include "decode/descriptor_decoding.h"
#include "decode/descriptor_reader.h"

namespace markwise {

// The decoder's side of documents: multi-page TIFF files and PDF files,
// surveyed from their headers and split into single-page TIFF files, and PDF
// pages rendered in grey. The program never reads a document itself.

// True for the requests ServeDocumentRequest answers: a survey or a page file
// of any document, and every request about a PDF.
bool IsDocumentRequest(const DecodeRequest& request);

// Answers such a request (already found valid) about the open file.
DecodedPage ServeDocumentRequest(const DecodeRequest& request, DescriptorReader& file);

// The TIFF compression flag of the image library that stores a page as the
// TIFF compression code `compression` stored it, for a page of `bpp` bits:
// what cannot be stored so again (JPEG of a one-bit page, say) is stored
// losslessly with LZW.
int TiffSaveFlagFor(std::uint32_t compression, unsigned bpp);

}  // namespace markwise
