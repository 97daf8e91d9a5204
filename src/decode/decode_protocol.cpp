/*
 * Builds and checks the fixed-layout records exchanged with the decoder process, and moves image
 * palettes and rows between FreeImage bitmaps and the shared page memory. Requests come from the
 * *Request builders, and IsValidRequest says whether the decoder serves one. On the decoder's
 * side, ReplyDescribing and the other reply builders state the answer, HeldToPixelLimit holds it
 * to the size limit and WriteImageTo lays out its bytes. On the program's side, AllocateForReply
 * checks every field of an image reply through CheckShape before making a bitmap, and
 * ReadImageFrom or ReadRowsFrom then copy the bytes in. Survey and page-file replies have their
 * own checks. WithinPixelLimit is the size rule both sides apply.
 */
#include "decode/decode_protocol.h"

#include <cstring>
#include <limits>

// Exported by the library for its format plugins, though not in its public
// header: the one way to make an image of a given size without its pixels.
extern "C" FIBITMAP* DLL_CALLCONV FreeImage_AllocateHeaderT(BOOL header_only, FREE_IMAGE_TYPE type,
                                                            int width, int height, int bpp,
                                                            unsigned red_mask, unsigned green_mask,
                                                            unsigned blue_mask);

namespace markwise {

namespace {

// Bits per pixel each image type has; 0 for a type the decoder never sends.
unsigned FixedBppOf(std::uint32_t imageType) {
  // The type arrives as a raw 32-bit number, so values outside the enumeration fall to default.
  // For example FIT_RGB16 has three 16-bit channels, giving 48, and FIT_RGBAF has four 32-bit
  // floats, giving 128.
  switch (static_cast<FREE_IMAGE_TYPE>(imageType)) {
    case FIT_UINT16:
    case FIT_INT16:
      return 16;
    case FIT_UINT32:
    case FIT_INT32:
    case FIT_FLOAT:
      return 32;
    case FIT_DOUBLE:
    case FIT_RGBA16:
      return 64;
    case FIT_RGB16:
      return 48;
    case FIT_RGBF:
      return 96;
    case FIT_COMPLEX:
    case FIT_RGBAF:
      return 128;
    default:
      return 0;
  }
}

// A FIT_BITMAP may have any of these six standard depths. Other image types have one fixed depth
// each, which FixedBppOf gives.
bool IsBitmapDepth(std::uint32_t bpp) {
  return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

Status CheckShape(const DecodeReply& reply, const DecodeRequest& request) {
  // An image reply must be a Decoded answer to a LoadPage request and must carry no page file;
  // anything else is refused before its sizes are looked at.
  if (reply.magic != kDecodeReplyMagic || reply.status != DecodeStatus::Decoded ||
      request.operation != DecodeOperation::LoadPage || reply.answers != request.operation ||
      reply.fileBytes != 0) {
    return Status::Failure("the decoder's reply is not an image");
  }
  // hasPixels is a 0/1 flag, so a value of 2 is refused along with a zero width or height.
  if (reply.width == 0 || reply.height == 0 || reply.hasPixels > 1) {
    return Status::Failure("the decoder's reply has no sound size");
  }
  // The pages it may tell of with a TIFF's first page, as a survey would.
  if (reply.pageCount < 0 || reply.pageCount > kMaxDocumentPages + 1) {
    return Status::Failure("the decoder's reply has no sound page count");
  }
  const bool bitmap = reply.imageType == FIT_BITMAP;
  // A bitmap may use any standard depth, but other types must state their exact depth: a FIT_RGB16
  // reply saying 32 bpp is refused.
  if (bitmap ? !IsBitmapDepth(reply.bpp) : FixedBppOf(reply.imageType) != reply.bpp) {
    return Status::Failure("the decoder's reply has no sound pixel depth");
  }
  // Only bitmaps of 8 bpp or less have a palette of 2^bpp entries: 1 bpp gives 2 colours, 4 gives
  // 16, 8 gives 256, and 24 gives 0.
  const std::uint32_t colours = bitmap && reply.bpp <= 8 ? 1u << reply.bpp : 0u;
  if (reply.colours != colours) return Status::Failure("the decoder's reply has no sound palette");
  // A header the program asked for pixels with would be taken for a page
  // and its rows read where there are none.
  if (reply.hasPixels == 0 && (request.flags & FIF_LOAD_NOPIXELS) == 0) {
    return Status::Failure("the decoder's reply has no pixels, though the page was asked for");
  }
  // Whatever is done with a header afterwards is done at the size it states.
  if (!WithinPixelLimit(reply.width, reply.height, reply.bpp, request.maxPixels)) {
    // The text is built as for an OverPixelLimit reply of the same size, so the program's own
    // refusal reads like the decoder's.
    return Status::Failure(FailureText(
        FailureReply(DecodeStatus::OverPixelLimit, reply.width, reply.height), request.maxPixels));
  }
  return Status::Ok();
}

}  // namespace

// Every field not set here keeps its struct default, so dpi and slot are 0.
DecodeRequest PageRequest(FREE_IMAGE_FORMAT format, int flags, int page, std::uint64_t maxPixels) {
  DecodeRequest request;
  request.magic = kDecodeRequestMagic;
  request.operation = DecodeOperation::LoadPage;
  request.format = format;
  request.flags = flags;
  request.page = page;
  request.maxPixels = maxPixels;
  return request;
}

DecodeRequest PageCountRequest(FREE_IMAGE_FORMAT format) {
  // Counting pages takes no flags, no page and no pixel limit.
  DecodeRequest request = PageRequest(format, 0, 0, 0);
  request.operation = DecodeOperation::CountPages;
  return request;
}

DecodeRequest SurveyRequest(FREE_IMAGE_FORMAT format, int dpi) {
  DecodeRequest request = PageRequest(format, 0, 0, 0);
  request.operation = DecodeOperation::SurveyPages;
  // A negative dpi wraps to a huge unsigned value, such as -1 to 4294967295, which IsValidRequest
  // refuses as above kMaxPdfDpi.
  request.dpi = static_cast<std::uint32_t>(dpi);
  return request;
}

DecodeRequest PageFileRequest(FREE_IMAGE_FORMAT format, int page, int dpi,
                              std::uint64_t maxPixels) {
  DecodeRequest request = PageRequest(format, 0, page, maxPixels);
  request.operation = DecodeOperation::PageAsFile;
  request.dpi = static_cast<std::uint32_t>(dpi);
  return request;
}

bool IsValidRequest(const DecodeRequest& request) {
  // slot must name one of the kPageMemorySlots page memories, which are 0 and 1; a negative page
  // is refused for every operation.
  if (request.magic != kDecodeRequestMagic || request.page < 0 ||
      request.slot >= kPageMemorySlots) {
    return false;
  }
  switch (request.operation) {
    case DecodeOperation::LoadPage:
    case DecodeOperation::CountPages:
      break;
    case DecodeOperation::SurveyPages:
    // Split operations return here without the library's format check. They need a dpi in
    // 1..kMaxPdfDpi even for a TIFF.
    case DecodeOperation::PageAsFile:
      // Only documents are split.
      return (request.format == FIF_TIFF || request.format == kPdfFormat) && request.dpi > 0 &&
             request.dpi <= kMaxPdfDpi;
    default:
      return false;
  }
  // Loading or counting a PDF needs a render dpi. Any other format must be one the library
  // registers and can read, and the range check comes first so no out-of-range number is cast and
  // passed to the library.
  if (request.format == kPdfFormat) return request.dpi > 0 && request.dpi <= kMaxPdfDpi;
  const auto format = static_cast<FREE_IMAGE_FORMAT>(request.format);
  return request.format >= 0 && request.format < FreeImage_GetFIFCount() &&
         FreeImage_FIFSupportsReading(format) != FALSE;
}

DecodeReply ReplyDescribing(FIBITMAP* bitmap) {
  DecodeReply reply;
  reply.magic = kDecodeReplyMagic;
  reply.status = DecodeStatus::Decoded;
  reply.imageType = FreeImage_GetImageType(bitmap);
  reply.width = FreeImage_GetWidth(bitmap);
  reply.height = FreeImage_GetHeight(bitmap);
  reply.bpp = FreeImage_GetBPP(bitmap);
  reply.colours = FreeImage_GetColorsUsed(bitmap);
  reply.hasPixels = FreeImage_HasPixels(bitmap) != FALSE ? 1 : 0;
  reply.dotsPerMetreX = FreeImage_GetDotsPerMeterX(bitmap);
  reply.dotsPerMetreY = FreeImage_GetDotsPerMeterY(bitmap);
  reply.redMask = FreeImage_GetRedMask(bitmap);
  reply.greenMask = FreeImage_GetGreenMask(bitmap);
  reply.blueMask = FreeImage_GetBlueMask(bitmap);
  // A described bitmap is always one page. The reply builders below set pageCount for counts and
  // surveys.
  reply.pageCount = 1;
  // A header-only bitmap sends no rows, so pixelBytes is 0 and only the palette, if any, follows.
  reply.pixelBytes = reply.hasPixels != 0 ? PixelBytesOf(bitmap) : 0;
  return reply;
}

// Other replies pass through unchanged: count, survey and page-file answers, and failures. Only a
// decoded page image is held to the limit. For example, 20000 x 10000 against a limit of
// 100,000,000 is 200 megapixels and becomes OverPixelLimit carrying 20000 and 10000.
DecodeReply HeldToPixelLimit(const DecodeReply& reply, const DecodeRequest& request) {
  if (request.operation != DecodeOperation::LoadPage || reply.status != DecodeStatus::Decoded ||
      WithinPixelLimit(reply.width, reply.height, reply.bpp, request.maxPixels)) {
    return reply;
  }
  return FailureReply(DecodeStatus::OverPixelLimit, reply.width, reply.height);
}

// Every other field keeps its default, such as imageType FIT_UNKNOWN and pageCount 0. The builders
// below also use this with Decoded as the base for replies that carry no image.
DecodeReply FailureReply(DecodeStatus status, std::uint32_t width, std::uint32_t height) {
  DecodeReply reply;
  reply.magic = kDecodeReplyMagic;
  reply.status = status;
  reply.width = width;
  reply.height = height;
  return reply;
}

DecodeReply PageCountReply(int pages) {
  // Built on an empty reply, so CheckSurveyReply finds no pixels and no file bytes.
  DecodeReply reply = FailureReply(DecodeStatus::Decoded);
  reply.pageCount = pages;
  return reply;
}

DecodeReply SurveyReply(int pages, std::uint64_t totalPixels) {
  DecodeReply reply = PageCountReply(pages);
  reply.totalPixels = totalPixels;
  return reply;
}

// A page file is one page, with its size in fileBytes and no image fields set.
DecodeReply PageFileReply(std::uint64_t fileBytes) {
  DecodeReply reply = FailureReply(DecodeStatus::Decoded);
  reply.pageCount = 1;
  reply.fileBytes = fileBytes;
  return reply;
}

Status CheckSurveyReply(const DecodeReply& reply, const DecodeRequest& request) {
  if (reply.magic != kDecodeReplyMagic || reply.answers != request.operation ||
      request.operation != DecodeOperation::SurveyPages) {
    return Status::Failure("the decoder's reply does not answer the survey");
  }
  // A survey that could not be done is a sound answer, left for the caller to act on.
  // OverPixelLimit fails just below, as does a count above 1001, since a survey stops one page
  // beyond kMaxDocumentPages.
  if (reply.status == DecodeStatus::NotDecoded) return Status::Ok();
  // More pages than counted would be pages asked for that are not there.
  if (reply.status != DecodeStatus::Decoded || reply.pageCount < 0 ||
      reply.pageCount > kMaxDocumentPages + 1 || reply.hasPixels != 0 || reply.fileBytes != 0) {
    return Status::Failure("the decoder's survey has no sound figures");
  }
  return Status::Ok();
}

Status CheckPageFileReply(const DecodeReply& reply, const DecodeRequest& request) {
  if (reply.magic != kDecodeReplyMagic || reply.answers != request.operation ||
      request.operation != DecodeOperation::PageAsFile) {
    return Status::Failure("the decoder's reply does not answer the page asked for");
  }
  // Any status but Decoded passes here for the caller to report. A decoded page file must be
  // 1..kMaxPageFileBytes bytes and carry no image fields.
  if (reply.status != DecodeStatus::Decoded) return Status::Ok();
  if (reply.fileBytes == 0 || reply.fileBytes > kMaxPageFileBytes || reply.hasPixels != 0 ||
      reply.pixelBytes != 0 || reply.colours != 0) {
    return Status::Failure("the decoder's page file has no sound size");
  }
  return Status::Ok();
}

// The pitch is the library's padded row length. Widening to 64 bits before multiplying keeps large
// images from wrapping: a pitch of 7500 over 10000 rows is 75,000,000.
std::uint64_t PixelBytesOf(FIBITMAP* bitmap) {
  return std::uint64_t{FreeImage_GetPitch(bitmap)} * FreeImage_GetHeight(bitmap);
}

bool WithinPixelLimit(std::uint64_t width, std::uint64_t height, unsigned bpp,
                      std::uint64_t maxPixels) {
  // With both sides within 32 bits, width * height and width * bpp cannot overflow 64 bits.
  if (width > std::numeric_limits<std::uint32_t>::max() ||
      height > std::numeric_limits<std::uint32_t>::max()) {
    return false;
  }
  // A maxPixels of 0 refuses any image with a nonzero size. With the default limit, 10000 x 12000
  // is 120,000,000 pixels and is refused.
  if (width * height > maxPixels) return false;
  // The library's own row length wraps for huge widths, and the bit grid's
  // width, pitch * 8, is a signed 32-bit number.
  const std::uint64_t pitch = (width * bpp + 31) / 32 * 4;
  // The bound is 268,435,455 bytes. It also keeps width * bpp below 2^31, so width fits the int
  // cast in AllocateForReply.
  if (pitch > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max() / 8)) {
    return false;
  }
  // The last test is the total size of the rows against kMaxImageBytes.
  return pitch * height <= kMaxImageBytes;
}

std::string FailureText(const DecodeReply& reply, std::uint64_t maxPixels) {
  if (reply.status == DecodeStatus::OverPixelLimit) {
    // Megapixels are whole and rounded down: a limit of 150,500,000 reads as 150.
    return "the image is " + std::to_string(reply.width) + " x " + std::to_string(reply.height) +
           " pixels, more than the limit of " + std::to_string(maxPixels / 1'000'000) +
           " megapixels";
  }
  // Every other status, Decoded and NotDecoded included, gets this generic reason.
  return "the image library cannot decode the file";
}

Expected<FiBitmap> AllocateForReply(const DecodeReply& reply, const DecodeRequest& request,
                                    RowRoom rows) {
  // CheckShape runs before the library sees any size, so only sizes within the pixel limit reach
  // the allocation.
  if (Status shape = CheckShape(reply, request); !shape) {
    return Expected<FiBitmap>::Failure(shape.error());
  }
  // A header reply, or rows to be read into a separate buffer, allocates no pixel storage in the
  // bitmap.
  const bool headerOnly = reply.hasPixels == 0 || rows == RowRoom::Apart;
  FiBitmap bitmap(FreeImage_AllocateHeaderT(
      headerOnly ? TRUE : FALSE, static_cast<FREE_IMAGE_TYPE>(reply.imageType),
      static_cast<int>(reply.width), static_cast<int>(reply.height), static_cast<int>(reply.bpp),
      reply.redMask, reply.greenMask, reply.blueMask));
  if (!bitmap) return Expected<FiBitmap>::Failure("there is not enough memory for the image");
  // The expected byte count comes from the library's own pitch for this bitmap, so a reply whose
  // pixelBytes or palette count disagrees with the library's layout is refused before any bytes
  // are copied.
  const std::uint64_t expectedBytes = reply.hasPixels != 0 ? PixelBytesOf(bitmap.get()) : 0;
  if (reply.pixelBytes != expectedBytes || FreeImage_GetColorsUsed(bitmap.get()) != reply.colours) {
    return Expected<FiBitmap>::Failure("the decoder's reply does not match its image");
  }
  // Resolution is the only field copied from the reply after allocation, since the library
  // allocation takes no resolution.
  FreeImage_SetDotsPerMeterX(bitmap.get(), reply.dotsPerMetreX);
  FreeImage_SetDotsPerMeterY(bitmap.get(), reply.dotsPerMetreY);
  return bitmap;
}

// With FreeImage's 4-byte RGBQUAD, a 256-colour palette is 1024 bytes.
std::size_t PaletteBytes(const DecodeReply& reply) {
  return std::size_t{reply.colours} * sizeof(RGBQUAD);
}

// The bytes lie as the palette first and the rows straight after it, the order WriteImageTo writes
// them in.
Status ReadImageFrom(PageMemory& memory, const DecodeReply& reply, FIBITMAP* bitmap) {
  const std::size_t palette = PaletteBytes(reply);
  // A header with neither palette nor rows, such as a 24-bit header, has nothing to read.
  if (palette + reply.pixelBytes == 0) return Status::Ok();
  // A null pointer from Readable, when the memory cannot give that many bytes, is a failure, and
  // nothing is copied.
  const std::uint8_t* bytes = memory.Readable(palette + reply.pixelBytes);
  if (bytes == nullptr) return Status::Failure("the image decoder's image cannot be read");
  // A page without a palette, or a header without rows, has nowhere to copy to.
  if (palette > 0) std::memcpy(FreeImage_GetPalette(bitmap), bytes, palette);
  if (reply.pixelBytes > 0) {
    std::memcpy(FreeImage_GetBits(bitmap), bytes + palette, reply.pixelBytes);
  }
  return Status::Ok();
}

Status ReadRowsFrom(PageMemory& memory, const DecodeReply& reply, FIBITMAP* header,
                    std::vector<std::uint8_t>& rows) {
  const std::size_t palette = PaletteBytes(reply);
  // Unlike ReadImageFrom there is no early return, so a reply with no rows leaves rows empty.
  const std::uint8_t* bytes = memory.Readable(palette + reply.pixelBytes);
  if (bytes == nullptr) return Status::Failure("the image decoder's image cannot be read");
  if (palette > 0) std::memcpy(FreeImage_GetPalette(header), bytes, palette);
  // The rows are copied into the caller's vector, replacing its contents; the header bitmap keeps
  // only the palette.
  rows.assign(bytes + palette, bytes + palette + reply.pixelBytes);
  return Status::Ok();
}

bool WriteImageTo(PageMemory& memory, const DecodeReply& reply, FIBITMAP* bitmap) {
  const std::size_t palette = PaletteBytes(reply);
  // With nothing to send the memory is not touched, and this counts as success.
  if (palette + reply.pixelBytes == 0) return true;
  std::uint8_t* bytes = memory.Writable(palette + reply.pixelBytes);
  if (bytes == nullptr) return false;
  // The palette is written first and the rows after it, the layout ReadImageFrom and ReadRowsFrom
  // read back.
  if (palette > 0) std::memcpy(bytes, FreeImage_GetPalette(bitmap), palette);
  if (reply.pixelBytes > 0) {
    std::memcpy(bytes + palette, FreeImage_GetBits(bitmap), reply.pixelBytes);
  }
  return true;
}

}  // namespace markwise
