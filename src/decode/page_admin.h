#pragma once

#include <FreeImage.h>

#include <string>

namespace markwise {

// Type codes of an image file, read from the file itself (its first page).
// A loaded page keeps its stored bits only for the codes TypeCodeKeepsBits
// accepts, where a set bit is already ink; every other page is inverted.
//
//   0   not an image the library reads
//   1   bilevel, ink as the set bit: one bit, photometric min-is-white or a
//       two-entry colour map white then black (what scanners write)
//   6   bilevel, ink as the clear bit: one bit, min-is-black
//   7   greyscale, 2 to 8 bits, either direction
//   8   colour map that is not a black-and-white or grey ramp, 1 to 8 bits
//   10  colour: RGB, RGB with alpha, CMYK
//   11  more than 8 bits per sample, floating point or complex samples
inline constexpr int kTypeNotAnImage = 0;
inline constexpr int kTypeBilevelInkSet = 1;
inline constexpr int kTypeBilevelInkClear = 6;
inline constexpr int kTypeGrey = 7;
inline constexpr int kTypePalette = 8;
inline constexpr int kTypeColour = 10;
inline constexpr int kTypeHighDepth = 11;

// True for the codes 1, 2, 3, 4, 5 and 9: a page of such a file is taken as
// stored, a set bit being ink.
bool TypeCodeKeepsBits(int code);

// The type code of a loaded image or image header (FIF_LOAD_NOPIXELS).
int TypeCodeOf(FIBITMAP* image);

// The image administration of one multi-page file: how many pages it has,
// what kind its first page is, and removing or adding whole pages. Every
// operation reads the file afresh, so the file may be replaced between calls
// (the profile strip copies over it) and nothing stays open.
class PageAdmin {
 public:
  // Points the administration at `path`; false when it is not an image the
  // library reads (it still points there, so AppendPages can create it).
  bool AdminFile(const std::string& path);
  const std::string& AdminFile() const { return path_; }

  // Pages of the file (1 for single-page formats); 0 when it cannot be read.
  int PageCount() const;

  // The type code of the first page (see kTypeBilevelInkSet and its kin).
  int TypeCode() const;

  // Removes `count` pages starting at page `firstPage` (from 1) of a TIFF.
  // False, leaving the file as it was, when the range is empty, reaches past
  // the last page, or would leave no page at all.
  bool DeletePages(int firstPage, int count);

  // Adds pages firstPage .. firstPage + count - 1 (from 1) of `source` at the
  // end of the administered TIFF, creating it when it does not exist. One-bit
  // pages are stored with CCITT Group 4 compression, others with LZW. False,
  // leaving the file as it was, when the source lacks any of those pages or
  // the administered file is not a TIFF.
  bool AppendPages(const std::string& source, int firstPage, int count);

 private:
  std::string path_;
};

}  // namespace markwise
