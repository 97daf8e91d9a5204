#pragma once

#include <FreeImage.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/analysis/bilevel_image.h"

namespace markwise {

struct FreeImageUnloader {
  void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using FiBitmap = std::unique_ptr<FIBITMAP, FreeImageUnloader>;

// Initialises the image library once and routes its messages (libtiff's
// "unknown tag" warnings and the like) away from the operator's terminal.
void InitialiseImageLibrary();

// True when the image library answers its version query.
bool ImageLibraryAvailable();

// The library's last messages, newest last (a short debug trace).
std::string ImageLibraryTrace();

// Loads with the given format and flags; null when the library cannot decode
// it. Decoded as the program's decoding is set up (see image_decoding.h).
FiBitmap LoadBitmapAs(const std::string& path, FREE_IMAGE_FORMAT format, int flags = 0);

// Largest pixel buffer a page may need (1 GiB: an A4 colour page at 1200 dpi
// needs 420 MB). A damaged header can claim far more; refusing it
// keeps the program from exhausting the machine's memory.
inline constexpr std::uint64_t kMaxImageBytes = std::uint64_t{1} << 30;

// True when the image described by `header` (a FIF_LOAD_NOPIXELS load) stays
// within kMaxImageBytes.
bool FitsInMemory(FIBITMAP* header);

// Loads with flags 0 like LoadBitmapAs. Every load reads the header first
// where the format allows it, and gives null for an image beyond the pixel
// limit or kMaxImageBytes; the name says so at the places that rely on it.
FiBitmap LoadBoundedBitmap(const std::string& path, FREE_IMAGE_FORMAT format);

// Dots per inch from dots per metre: floor(dpm * 0.0254 + 0.5).
std::int32_t DpiFromDotsPerMetre(unsigned dotsPerMetre);

// What the library reports for an image whose file states no resolution
// (72 dpi); TIFF, BMP, JPEG and PCX files without one report 0 instead.
inline constexpr unsigned kUnstatedDotsPerMetre = 2835;

// Dots per inch as the file states it; 0 when it states none. A GIF has no
// resolution at all, and a PNG without its resolution chunk cannot be told
// from one stating 72 dpi, which no scanner writes: both give 0, so the
// recognisers do not scale such a page against a profile.
std::int32_t StatedDpi(unsigned dotsPerMetre, FREE_IMAGE_FORMAT format);

// Reduces to one bit at luminance 128 when the image has more than one bit per
// pixel (a one-bit image is kept); null when the library cannot.
FiBitmap ThresholdToBilevel(FIBITMAP* bitmap);

// Inverts the bits of a one-bit image so that a set bit is ink, and swaps the
// two palette entries so that the image still looks as it did: the bits the
// recognisers read change, the page a viewer shows does not.
bool InvertBilevel(FIBITMAP* bitmap);

// Saves as a TIFF with CCITT Group 4 compression; false on failure.
bool SaveGroup4Tiff(FIBITMAP* bitmap, const std::string& path);

// Copies a one-bit image's stored bits, size and resolution.
BilevelImage BilevelFromBitmap(FIBITMAP* bitmap);
// The same from the header of a one-bit bitmap and its rows, laid out as the
// library lays them out (pitch x height bytes, bottom row first), taken over.
BilevelImage BilevelFromRows(FIBITMAP* header, std::vector<std::uint8_t> rows);

// A one-bit image whose entry 1 is the darker of its two colours: its set bit
// is already ink. Scanners write both orders, and a page read the wrong way
// round is a negative whose every bubble reads filled.
bool SetBitIsDarker(FIBITMAP* bitmap);

// Sixteen-bit grey and colour samples as eight-bit grey or 24/32-bit colour,
// which the thresholds take; null for floating-point or complex samples.
FiBitmap ToStandardDepth(FIBITMAP* bitmap);

// A one-bit image of the page's bits (ink set) and resolution, its colour map
// white then black so that it shows ink as black; null when memory runs out.
FiBitmap BitmapFromBilevel(const BilevelImage& image);

}  // namespace markwise
