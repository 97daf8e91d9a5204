/*
 * Is the single entry point for decoding image files and documents. Every file is opened here: it
 * must be a regular file, and links can be refused. The open descriptor is then handed either to a
 * separate decoder process, when a helper path is configured, or to the decoder in this process.
 * All shared state (the options, the process and the count of files asked) lives in one Decoding
 * behind one mutex, and each request holds that mutex for its whole decode, so decodes run one at
 * a time. ConfigureImageDecoding sets or replaces the process, and the setters change single
 * options in place.
 */
#include "decode/image_decoding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include "decode/decoder_process.h"
#include "decode/descriptor_decoding.h"
#include "decode/owned_descriptor.h"

namespace markwise {

namespace {

// A function-local static in TheDecoding, made on first use.
struct Decoding {
  std::mutex mutex;
  DecodingOptions options;
  std::unique_ptr<DecoderProcess> process;  // when decoding in the decoder process
  std::uint64_t filesAsked = 0;
};

Decoding& TheDecoding() {
  static Decoding decoding;
  return decoding;
}

// A request for one page, under the options in force.
DecodeRequest RequestFor(const Decoding& decoding, FREE_IMAGE_FORMAT format, int flags, int page) {
  DecodeRequest request = PageRequest(format, flags, page, decoding.options.maxPixels);
  request.dpi = static_cast<std::uint32_t>(decoding.options.pdfDpi);
  return request;
}

// Opens a regular file for reading. Non-blocking, so a pipe dropped in
// under an image's name cannot hold the program up.
Expected<int> OpenImageFile(const std::string& path, FileLinks links) {
  // With O_NOFOLLOW, open fails with ELOOP when the last component is a link, and that case gets
  // its own message.
  const int noFollow = links == FileLinks::Refuse ? O_NOFOLLOW : 0;
  OwnedDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | noFollow));
  if (file.get() < 0 && errno == ELOOP && noFollow != 0) {
    return Expected<int>::Failure("the name is that of a link, not of a file");
  }
  if (file.get() < 0) {
    return Expected<int>::Failure("the file cannot be opened: " + std::string(strerror(errno)));
  }
  struct stat status {};
  // fstat runs on the opened descriptor, so the check applies to the very file that will be read,
  // not to whatever the name points at later.
  if (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return Expected<int>::Failure("the name is not that of a file");
  }
  const int flags = fcntl(file.get(), F_GETFL);
  // Non-blocking mode is cleared once the file is known to be regular, so later reads block as
  // usual. A failed F_GETFL leaves it set.
  if (flags >= 0) fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
  return file.Release();
}

// A survey or page-file request, answered by the decoder process or here.
Expected<DocumentAnswer> AskAboutDocument(const std::string& path, const DecodeRequest& request,
                                          FileLinks links) {
  InitialiseImageLibrary();
  Expected<int> opened = OpenImageFile(path, links);
  if (!opened) return Expected<DocumentAnswer>::Failure(opened.error());
  OwnedDescriptor file(*opened);
  Decoding& decoding = TheDecoding();
  // The lock is held across the whole request, including the decoder process's answer.
  const std::lock_guard lock(decoding.mutex);
  // Counting a document's pages decodes none of them.
  if (request.operation != DecodeOperation::SurveyPages) ++decoding.filesAsked;
  // With a process, the descriptor stays owned here and only its number is passed on. Without one,
  // it is released to DecodeDescriptor.
  if (decoding.process) return decoding.process->AskAboutDocument(file.get(), request);
  DecodedPage page = DecodeDescriptor(file.Release(), request);
  page.reply.answers = request.operation;
  // The page file's bytes are copied into a string for the caller.
  return DocumentAnswer{page.reply, std::string(page.file.begin(), page.file.end())};
}

DecodedImage DecodeHere(int fd, const DecodeRequest& request) {
  DecodedPage page = DecodeDescriptor(fd, request);
  // Any status other than Decoded becomes a failure, with its text built against the pixel limit.
  if (page.reply.status != DecodeStatus::Decoded) return FailureOf(page.reply, request.maxPixels);
  return DecodedImage{std::move(page.bitmap), DecodeFailure::None, {}, false};
}

}  // namespace

void ConfigureImageDecoding(DecodingOptions options) {
  Decoding& decoding = TheDecoding();
  const std::lock_guard lock(decoding.mutex);
  // The old process is dropped before a new one is made, so at most one exists. An empty helper
  // path leaves decoding in this process.
  decoding.process.reset();
  if (!options.helperPath.empty()) {
    decoding.process = std::make_unique<DecoderProcess>(options.helperPath, options.timeout);
    if (options.startNow) decoding.process->StartEarly();
  }
  decoding.options = std::move(options);
}

DecodingOptions ImageDecodingOptions() {
  Decoding& decoding = TheDecoding();
  const std::lock_guard lock(decoding.mutex);
  return decoding.options;
}

void SetPixelLimit(std::uint64_t maxPixels) {
  Decoding& decoding = TheDecoding();
  const std::lock_guard lock(decoding.mutex);
  decoding.options.maxPixels = maxPixels;
}

void SetPdfDpi(int dpi) {
  Decoding& decoding = TheDecoding();
  const std::lock_guard lock(decoding.mutex);
  decoding.options.pdfDpi = dpi;
}

std::uint64_t PixelLimitOf(const AppSettings& settings) {
  // A MaxMegapixels of 40 gives 40,000,000 pixels.
  return static_cast<std::uint64_t>(settings.MaxMegapixels) * 1'000'000;
}

std::string DecoderBesideProgram() {
  std::error_code error;
  // /proc/self/exe names the running program. When it cannot be read, the bare name is returned.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "markwise-decode";
  return (program.parent_path() / "markwise-decode").string();
}

DecodedImage DecodedImage::Failed(DecodeFailure failure, std::string reason) {
  return DecodedImage{nullptr, failure, std::move(reason), false};
}

DecodedImage FailureOf(const DecodeReply& reply, std::uint64_t maxPixels) {
  // Only OverPixelLimit stays distinct; every other status becomes NotDecodable.
  const DecodeFailure failure = reply.status == DecodeStatus::OverPixelLimit
                                    ? DecodeFailure::OverPixelLimit
                                    : DecodeFailure::NotDecodable;
  return DecodedImage::Failed(failure, FailureText(reply, maxPixels));
}

namespace {

// A page whose rows came apart from its header, as one bitmap.
void PutRowsInBitmap(DecodedImage& decoded) {
  // An allocation that fails, or a pixel size that differs from the rows received, replaces the
  // whole result with a failure. Otherwise the palette, bits and resolution go into the new bitmap
  // and the rows are freed.
  FIBITMAP* header = decoded.bitmap.get();
  FiBitmap whole(FreeImage_AllocateT(
      FreeImage_GetImageType(header), static_cast<int>(FreeImage_GetWidth(header)),
      static_cast<int>(FreeImage_GetHeight(header)), static_cast<int>(FreeImage_GetBPP(header))));
  if (!whole || PixelBytesOf(whole.get()) != decoded.rows.size()) {
    decoded = DecodedImage::Failed(DecodeFailure::DecoderStopped,
                                   "there is not enough memory for the image");
    return;
  }
  std::memcpy(FreeImage_GetPalette(whole.get()), FreeImage_GetPalette(header),
              FreeImage_GetColorsUsed(header) * sizeof(RGBQUAD));
  std::memcpy(FreeImage_GetBits(whole.get()), decoded.rows.data(), decoded.rows.size());
  FreeImage_SetDotsPerMeterX(whole.get(), FreeImage_GetDotsPerMeterX(header));
  FreeImage_SetDotsPerMeterY(whole.get(), FreeImage_GetDotsPerMeterY(header));
  decoded.bitmap = std::move(whole);
  decoded.rows = {};
}

}  // namespace

DecodedImage DecodeImageFile(const std::string& path, FREE_IMAGE_FORMAT format, int flags, int page,
                             FileLinks links, OneBitRows rows) {
  InitialiseImageLibrary();
  Expected<int> opened = OpenImageFile(path, links);
  if (!opened) return DecodedImage::Failed(DecodeFailure::Unreadable, opened.error());
  OwnedDescriptor file(*opened);
  Decoding& decoding = TheDecoding();
  const std::lock_guard lock(decoding.mutex);
  ++decoding.filesAsked;
  const DecodeRequest request = RequestFor(decoding, format, flags, page);
  // The local path returns a whole bitmap. The process path may return one-bit rows apart from
  // their header, and those are joined only when the caller asked for InBitmap.
  if (!decoding.process) return DecodeHere(file.Release(), request);
  DecodedImage decoded = decoding.process->Decode(file.get(), request);
  if (rows == OneBitRows::InBitmap && !decoded.rows.empty()) PutRowsInBitmap(decoded);
  return decoded;
}

DecodedImage DecodeImageFile(const std::string& path, FREE_IMAGE_FORMAT format,
                             const std::vector<FileAhead>& ahead, FileLinks links,
                             OneBitRows rows) {
  // The current file is decoded first, then up to two following files are queued. The lock is
  // taken only after that call returns, because it takes the same non-recursive mutex itself.
  DecodedImage decoded = DecodeImageFile(path, format, 0, 0, links, rows);
  Decoding& decoding = TheDecoding();
  const std::lock_guard lock(decoding.mutex);
  if (!decoding.process) return decoded;
  // The files ahead, up to the first that cannot be opened: its own load
  // will say why.
  std::vector<OwnedDescriptor> opened;
  // Unfilled entries stay default when fewer than two files are ahead or one fails to open.
  std::array<DecoderProcess::Later, 2> later;
  for (std::size_t i = 0; i < later.size() && i < ahead.size(); ++i) {
    Expected<int> fd = OpenImageFile(ahead[i].path, links);
    if (!fd) break;
    // The descriptors stay open in `opened` until this function returns, which is past the
    // DecodeAhead call.
    opened.emplace_back(*fd);
    later[i] = {*fd, RequestFor(decoding, ahead[i].format, 0, 0)};
  }
  decoding.process->DecodeAhead(later[0], later[1]);
  return decoded;
}

void DecodeAhead(const std::string& path, FREE_IMAGE_FORMAT format, int flags, int page,
                 FileLinks links) {
  Decoding& decoding = TheDecoding();
  const std::lock_guard lock(decoding.mutex);
  if (!decoding.process) return;
  Expected<int> opened = OpenImageFile(path, links);
  if (!opened) return;  // DecodeImageFile will say why
  const OwnedDescriptor file(*opened);
  decoding.process->DecodeAhead(file.get(), RequestFor(decoding, format, flags, page));
}

std::uint64_t DecodedFileCount() {
  Decoding& decoding = TheDecoding();
  const std::lock_guard lock(decoding.mutex);
  return decoding.filesAsked;
}

// A file that cannot be opened counts 0 pages, and a count does not add to filesAsked.
int CountImagePages(const std::string& path, FREE_IMAGE_FORMAT format) {
  InitialiseImageLibrary();
  Expected<int> opened = OpenImageFile(path, FileLinks::Follow);
  if (!opened) return 0;
  OwnedDescriptor file(*opened);
  Decoding& decoding = TheDecoding();
  const std::lock_guard lock(decoding.mutex);
  DecodeRequest request = PageCountRequest(format);
  request.dpi = static_cast<std::uint32_t>(decoding.options.pdfDpi);
  if (!decoding.process) return DecodeDescriptor(file.Release(), request).reply.pageCount;
  return decoding.process->CountPages(file.get(), request);
}

Expected<DocumentSurvey> SurveyDocument(const std::string& path, FREE_IMAGE_FORMAT format,
                                        FileLinks links) {
  using Survey = Expected<DocumentSurvey>;
  const DecodingOptions options = ImageDecodingOptions();
  const Expected<DocumentAnswer> answer =
      AskAboutDocument(path, SurveyRequest(format, options.pdfDpi), links);
  if (!answer) return Survey::Failure(answer.error());
  // A failed or empty survey gives an empty DocumentSurvey rather than a failure; only an open
  // failure is returned as one.
  if (answer->reply.status != DecodeStatus::Decoded || answer->reply.pageCount <= 0) {
    return DocumentSurvey{};
  }
  return DocumentSurvey{answer->reply.pageCount, answer->reply.totalPixels};
}

Expected<std::string> DocumentPageFile(const std::string& path, FREE_IMAGE_FORMAT format, int page,
                                       FileLinks links) {
  const DecodingOptions options = ImageDecodingOptions();
  Expected<DocumentAnswer> answer = AskAboutDocument(
      path, PageFileRequest(format, page, options.pdfDpi, options.maxPixels), links);
  if (!answer) return Expected<std::string>::Failure(answer.error());
  // A page that is refused or not decoded gives the same failure text, built against the pixel
  // limit, that single-page loads give.
  if (answer->reply.status != DecodeStatus::Decoded) {
    return Expected<std::string>::Failure(FailureText(answer->reply, options.maxPixels));
  }
  return std::move(answer->file);
}

}  // namespace markwise
