#pragma once

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "decode/freeimage_bitmap.h"
#include "decode/page_memory.h"
#include "engine/analysis/expected.h"

namespace markwise {

// What the program asks of its decoder process, and what comes back. Both
// ends are built from the same sources and run on the same machine, so the
// records travel as they are laid out in memory; the receiving end still
// checks every field, since a decoder that a crafted file took over may send
// anything.

// LoadPage: one page as an image. CountPages: how many pages a file has.
// SurveyPages: the pages of a document to be split, and their pixels in all,
// read from its headers. PageAsFile: one page of a document as a single-page
// TIFF file of its own, its bytes sent as the image's would be.
enum class DecodeOperation : std::uint32_t {
  LoadPage = 1,
  CountPages = 2,
  SurveyPages = 3,
  PageAsFile = 4
};

// PDF is no format of the image library: the decoder renders its pages. The
// number lies beyond the library's formats, within its enumeration's range.
inline constexpr auto kPdfFormat = static_cast<FREE_IMAGE_FORMAT>(48);

struct DecodeRequest {
  std::uint32_t magic = 0;
  DecodeOperation operation = DecodeOperation::LoadPage;
  std::int32_t format = FIF_UNKNOWN;
  std::int32_t flags = 0;
  std::int32_t page = 0;  // from 0; pages after the first only in multi-page formats
  std::uint32_t dpi = 0;  // the resolution PDF pages are rendered at
  // Which page memory the answer goes in: the program reads one page out of
  // one while the decoder writes the next into the other.
  std::uint32_t slot = 0;
  std::uint64_t maxPixels = 0;
};

enum class DecodeStatus : std::uint32_t { Decoded = 0, NotDecoded = 1, OverPixelLimit = 2 };

// The image's `colours` palette entries and `pixelBytes` bytes of rows, laid
// out as the image library lays them out, are in the page memory the two
// share, or follow on the socket after the reply when `inPageMemory` is 0.
struct DecodeReply {
  std::uint32_t magic = 0;
  DecodeStatus status = DecodeStatus::NotDecoded;
  std::uint32_t imageType = FIT_UNKNOWN;
  std::uint32_t width = 0;  // also set for OverPixelLimit, for the log line
  std::uint32_t height = 0;
  std::uint32_t bpp = 0;
  std::uint32_t colours = 0;
  std::uint32_t hasPixels = 0;
  std::uint32_t dotsPerMetreX = 0;
  std::uint32_t dotsPerMetreY = 0;
  std::uint32_t redMask = 0;
  std::uint32_t greenMask = 0;
  std::uint32_t blueMask = 0;
  std::int32_t pageCount = 0;
  std::uint32_t inPageMemory = 0;
  std::uint64_t pixelBytes = 0;
  // The request answered, set by the decoder for every reply.
  DecodeOperation answers = DecodeOperation::LoadPage;
  std::uint32_t padding = 0;
  std::uint64_t totalPixels = 0;  // SurveyPages: the pixels of every page counted
  std::uint64_t fileBytes = 0;    // PageAsFile: the bytes of the page's file
};

inline constexpr std::uint32_t kDecodeRequestMagic = 0x4D574451;  // "MWDQ"
inline constexpr std::uint32_t kDecodeReplyMagic = 0x4D574452;    // "MWDR"

// The default largest page, in pixels: a letter page in colour at 1200 dpi
// is 135 megapixels, at 600 dpi 34.
inline constexpr std::uint64_t kDefaultMaxPixels = 100'000'000;

// Each page memory holds the largest image the program takes: its rows and
// a full palette.
inline constexpr std::size_t kPageMemoryBytes =
    static_cast<std::size_t>(kMaxImageBytes) + 256 * sizeof(RGBQUAD);
inline constexpr std::uint32_t kPageMemorySlots = 2;

// The most pages a document to be split may have; a survey stops counting
// one page beyond.
inline constexpr int kMaxDocumentPages = 1000;

// The largest page file a split may write: the largest image stored without
// compression, with room for its tags.
inline constexpr std::uint64_t kMaxPageFileBytes = kPageMemoryBytes + (std::uint64_t{1} << 20);

// The resolution PDF pages are rendered at unless the operator sets another.
inline constexpr int kDefaultPdfDpi = 300;
inline constexpr int kMaxPdfDpi = 1200;

// A decoder's answer to a survey or page-file request: the reply, and the
// bytes of the page file that came with it.
struct DocumentAnswer {
  DecodeReply reply;
  std::string file;
};

// A request for one page of a file, or for the number of pages in it.
DecodeRequest PageRequest(FREE_IMAGE_FORMAT format, int flags, int page, std::uint64_t maxPixels);
DecodeRequest PageCountRequest(FREE_IMAGE_FORMAT format);
// A survey of a multi-page TIFF or a PDF (rendered at `dpi`) to be split.
DecodeRequest SurveyRequest(FREE_IMAGE_FORMAT format, int dpi);
// One page (from 0) of such a document as a TIFF file.
DecodeRequest PageFileRequest(FREE_IMAGE_FORMAT format, int page, int dpi, std::uint64_t maxPixels);

// True when a request is one the decoder serves.
bool IsValidRequest(const DecodeRequest& request);

// The reply describing `bitmap`, which is sent after it.
DecodeReply ReplyDescribing(FIBITMAP* bitmap);
DecodeReply FailureReply(DecodeStatus status, std::uint32_t width = 0, std::uint32_t height = 0);
DecodeReply PageCountReply(int pages);
DecodeReply SurveyReply(int pages, std::uint64_t totalPixels);
DecodeReply PageFileReply(std::uint64_t fileBytes);

// Whether a reply that carries no image answers the survey or page-file
// request it came for with sound figures: the failure names what is wrong.
Status CheckSurveyReply(const DecodeReply& reply, const DecodeRequest& request);
Status CheckPageFileReply(const DecodeReply& reply, const DecodeRequest& request);

// The decoder's answer to a page request held to the request's pixel limit:
// an image over it, a header alone included, is refused as over the limit.
DecodeReply HeldToPixelLimit(const DecodeReply& reply, const DecodeRequest& request);

// Bytes of pixel rows an image holds (its pitch times its height).
std::uint64_t PixelBytesOf(FIBITMAP* bitmap);

// True when an image of this size may be decoded: at most maxPixels pixels
// and kMaxImageBytes of rows.
bool WithinPixelLimit(std::uint64_t width, std::uint64_t height, unsigned bpp,
                      std::uint64_t maxPixels);

// The reason in words for a reply that carries no image.
std::string FailureText(const DecodeReply& reply, std::uint64_t maxPixels);

// Bytes of the palette a reply's image has.
std::size_t PaletteBytes(const DecodeReply& reply);

// Copies the palette and rows of `bitmap` (made by AllocateForReply) out of
// the page memory the reply left them in.
Status ReadImageFrom(PageMemory& memory, const DecodeReply& reply, FIBITMAP* bitmap);
// The same into `header` (made by AllocateForReply with the rows apart) and
// `rows`, which then hold the reply's pixel bytes.
Status ReadRowsFrom(PageMemory& memory, const DecodeReply& reply, FIBITMAP* header,
                    std::vector<std::uint8_t>& rows);

// Copies the palette and rows of a decoded image into the page memory;
// false when there is no room.
bool WriteImageTo(PageMemory& memory, const DecodeReply& reply, FIBITMAP* bitmap);

// An empty image of the reply's kind, ready for its palette and rows to be
// read in; the failure names what is wrong with a reply that is not sound or
// does not answer the page request it came for: a header alone when pixels
// were asked for, or an image, header or not, over the request's pixel limit.
// With the rows apart, the image is a header and palette alone, its rows to
// be read elsewhere.
enum class RowRoom { InImage, Apart };
Expected<FiBitmap> AllocateForReply(const DecodeReply& reply, const DecodeRequest& request,
                                    RowRoom rows = RowRoom::InImage);

}  // namespace markwise
