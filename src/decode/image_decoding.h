#pragma once

#include <FreeImage.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "decode/decode_protocol.h"
#include "decode/freeimage_bitmap.h"
#include "engine/storage/settings.h"

namespace markwise {

enum class DecodeFailure {
  None,
  Unreadable,      // missing, not a regular file, or not to be opened
  NotDecodable,    // the image library cannot decode it
  OverPixelLimit,  // refused before decoding
  DecoderStopped,  // the decoder crashed, hung, hit a limit or could not start
};

struct DecodedImage {
  FiBitmap bitmap;
  DecodeFailure failure = DecodeFailure::None;
  std::string reason;  // in words, for a log line; empty when decoded
  // The decoder was ended by a signal this program did not send (the
  // out-of-memory killer, an operator): the file is not to blame.
  bool endedFromOutside = false;
  // A TIFF's pages and their pixels in all, counted by the decoder process
  // with its first page; no pixels when not counted.
  std::int32_t documentPages = 0;
  std::uint64_t documentPixels = 0;
  // A one-bit page from the decoder process, when asked for so (OneBitRows):
  // its rows as the library lays them out, bottom row first and each padded
  // to 32 bits, with `bitmap` holding its header and colour map alone. Empty
  // when `bitmap` holds the pixels.
  std::vector<std::uint8_t> rows{};

  explicit operator bool() const { return bitmap != nullptr; }
  static DecodedImage Failed(DecodeFailure failure, std::string reason);
};

// How the program decodes image files that come from outside: scans, blank
// forms, pages under review. One choice for the whole program, made at its
// start: the programs decode in their decoder process; tools and tests may
// decode in their own process.
struct DecodingOptions {
  std::string helperPath;  // the decoder program; empty decodes in this process
  std::uint64_t maxPixels = kDefaultMaxPixels;
  std::chrono::milliseconds timeout{8000};
  bool startNow = false;        // start the decoder at once rather than at the first file
  int pdfDpi = kDefaultPdfDpi;  // the resolution PDF pages are rendered at
};

void ConfigureImageDecoding(DecodingOptions options);
DecodingOptions ImageDecodingOptions();

// Changes only the pixel limit (a setting the operator may change).
void SetPixelLimit(std::uint64_t maxPixels);
// Changes only the resolution PDF pages are rendered at (also a setting).
void SetPdfDpi(int dpi);
std::uint64_t PixelLimitOf(const AppSettings& settings);

// The decoder program installed beside the running program.
std::string DecoderBesideProgram();

// Whether a symbolic link as the file's own name is followed. Pages in the
// working folders never are: a link there could hand the program any file
// the operator may read.
enum class FileLinks { Follow, Refuse };

// Where a one-bit page's rows are handed over: in the bitmap, as any reader
// of a bitmap expects them, or apart (DecodedImage::rows), for page loading,
// which takes them as they are.
enum class OneBitRows { InBitmap, Apart };

// One page (from 0) of an image file read as `format`, or why there is none:
// not a readable file, not decodable, over the pixel limit, or a decoder
// that crashed or hung. flags are the image library's load flags.
DecodedImage DecodeImageFile(const std::string& path, FREE_IMAGE_FORMAT format, int flags = 0,
                             int page = 0, FileLinks links = FileLinks::Follow,
                             OneBitRows rows = OneBitRows::InBitmap);

// The first page of a file and of the files the program will ask for next
// (up to two): DecodeImageFile of the first, then DecodeAhead of the others,
// kept where they are ahead already, so that the decoder process never waits
// for the program between pages.
struct FileAhead {
  std::string path;
  FREE_IMAGE_FORMAT format = FIF_UNKNOWN;
};
DecodedImage DecodeImageFile(const std::string& path, FREE_IMAGE_FORMAT format,
                             const std::vector<FileAhead>& ahead, FileLinks links, OneBitRows rows);

// Starts decoding a file the program will ask for next, so that the decoder
// process works on it while the program does other work: DecodeImageFile of
// the same file, unchanged since, with the same arguments, then takes the
// result. Nothing happens when decoding in this process.
void DecodeAhead(const std::string& path, FREE_IMAGE_FORMAT format, int flags = 0, int page = 0,
                 FileLinks links = FileLinks::Follow);

// The failure a decoder's reply without an image stands for.
DecodedImage FailureOf(const DecodeReply& reply, std::uint64_t maxPixels);

// How many times this program has asked for a file, or a page of a document,
// to be decoded (files that could not be opened included; counting a
// document's pages is no decoding): a figure for checking that a page is
// decoded once however many parts of the program use it.
std::uint64_t DecodedFileCount();

// The number of pages in an image file; 0 when it cannot be read.
int CountImagePages(const std::string& path, FREE_IMAGE_FORMAT format);

// What the headers of a document (a TIFF, or a PDF as kPdfFormat) state: its
// pages, counted up to one beyond kMaxDocumentPages, and their pixels in all
// (PDF pages at the configured resolution); no pages when the decoder cannot
// read it as a document. The failure says why there is no answer at all: a
// file that cannot be opened, a decoder that stopped.
struct DocumentSurvey {
  int pages = 0;
  std::uint64_t totalPixels = 0;
};
Expected<DocumentSurvey> SurveyDocument(const std::string& path, FREE_IMAGE_FORMAT format,
                                        FileLinks links = FileLinks::Follow);

// The bytes of a single-page TIFF file holding page `page` (from 0) of a
// document: a TIFF page as it was compressed, a PDF page rendered in 8-bit
// grey at the configured resolution and compressed with Deflate. The failure
// says why in words.
Expected<std::string> DocumentPageFile(const std::string& path, FREE_IMAGE_FORMAT format, int page,
                                       FileLinks links = FileLinks::Follow);

}  // namespace markwise
