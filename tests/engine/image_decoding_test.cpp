#include "decode/image_decoding.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string_view>
#include <thread>

#include "decode/decoder_process.h"
#include "decode/owned_descriptor.h"
#include "engine/pipeline/page_loading.h"
#include "formgen/document_files.h"
#include "fuzz_case_files.h"
#include "inputs/page_loading_input.h"
#include "page_fixtures.h"
#include "scratch_folder.h"

namespace markwise {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Every test leaves decoding in this process, as the other tests expect it.
class DecodingTest : public ::testing::Test {
 protected:
  void TearDown() override { ConfigureImageDecoding({}); }

  static void UseDecoder(const std::string& helper,
                         std::chrono::milliseconds timeout = std::chrono::seconds(8)) {
    ConfigureImageDecoding({helper, kDefaultMaxPixels, timeout});
  }

  // A stand-in decoder: a shell script that misbehaves as told.
  std::string Script(const std::string& name, const std::string& body) const {
    const std::string path = scratch.File(name);
    WriteBytes(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }

  // A stand-in that runs `first` on its first start only and is the real
  // decoder after that.
  std::string MisbehavingOnce(const std::string& name, const std::string& first) const {
    const std::string marker = scratch.File(name + ".started");
    return Script(name, "if [ -e '" + marker +
                            "' ]; then exec '" MARKWISE_DECODE "' \"$@\"; fi\ntouch '" + marker +
                            "'\n" + first);
  }

  // A stand-in that answers the first request with `reply` alone, then waits.
  std::string Answering(const std::string& name, const DecodeReply& reply) const {
    const std::string file = scratch.File(name + ".reply");
    WriteBytes(file, std::string_view(reinterpret_cast<const char*>(&reply), sizeof reply));
    return MisbehavingOnce(name, "cat '" + file + "' >&3\nexec sleep 60");
  }

  std::string Drawn(const std::string& name, FREE_IMAGE_FORMAT format, const PageDrawing& d) const {
    const FiBitmap page = DrawPage(d, [](int x, int y) { return (x * 7 + y * 3) % 5 == 0; });
    const std::string path = scratch.File(name);
    EXPECT_TRUE(SaveAs(page.get(), format, path));
    return path;
  }

  ScratchFolder scratch;
};

void ExpectSameImage(FIBITMAP* a, FIBITMAP* b) {
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(FreeImage_GetImageType(a), FreeImage_GetImageType(b));
  EXPECT_EQ(FreeImage_GetWidth(a), FreeImage_GetWidth(b));
  EXPECT_EQ(FreeImage_GetHeight(a), FreeImage_GetHeight(b));
  EXPECT_EQ(FreeImage_GetBPP(a), FreeImage_GetBPP(b));
  EXPECT_EQ(FreeImage_GetColorType(a), FreeImage_GetColorType(b));
  EXPECT_EQ(FreeImage_GetDotsPerMeterX(a), FreeImage_GetDotsPerMeterX(b));
  EXPECT_EQ(FreeImage_GetDotsPerMeterY(a), FreeImage_GetDotsPerMeterY(b));
  EXPECT_EQ(FreeImage_HasPixels(a), FreeImage_HasPixels(b));
  const unsigned colours = FreeImage_GetColorsUsed(a);
  ASSERT_EQ(colours, FreeImage_GetColorsUsed(b));
  if (colours > 0) {
    EXPECT_EQ(
        std::memcmp(FreeImage_GetPalette(a), FreeImage_GetPalette(b), colours * sizeof(RGBQUAD)),
        0);
  }
  if (FreeImage_HasPixels(a) != FALSE) {
    ASSERT_EQ(PixelBytesOf(a), PixelBytesOf(b));
    EXPECT_EQ(std::memcmp(FreeImage_GetBits(a), FreeImage_GetBits(b), PixelBytesOf(a)), 0);
  }
}

struct FormatCase {
  const char* name;
  FREE_IMAGE_FORMAT format;
  PageDrawing drawing;
  int flags;
  int saveFlags = 0;  // the library's, for a compression SaveAs does not choose
};

std::ostream& operator<<(std::ostream& out, const FormatCase& c) {
  return out << c.name << " flags " << c.flags;
}

class DecoderFormats : public DecodingTest, public ::testing::WithParamInterface<FormatCase> {};

// The decoder process hands back exactly what decoding here gives.
TEST_P(DecoderFormats, GiveWhatDecodingHereGives) {
  const FormatCase& c = GetParam();
  std::string path = Drawn(c.name, c.format, c.drawing);
  if (c.saveFlags != 0) {
    const FiBitmap page = DrawPage(c.drawing, [](int x, int y) { return (x + y) % 3 == 0; });
    ASSERT_TRUE(FreeImage_Save(c.format, page.get(), path.c_str(), c.saveFlags));
  }
  const DecodedImage here = DecodeImageFile(path, c.format, c.flags);
  ASSERT_TRUE(here) << here.reason;

  UseDecoder(MARKWISE_DECODE);
  const DecodedImage apart = DecodeImageFile(path, c.format, c.flags);
  ASSERT_TRUE(apart) << apart.reason;
  ExpectSameImage(here.bitmap.get(), apart.bitmap.get());
}

INSTANTIATE_TEST_SUITE_P(
    Files, DecoderFormats,
    ::testing::Values(
        FormatCase{"g4.tif", FIF_TIFF, {.width = 301, .storage = Storage::MinIsWhite}, 0},
        FormatCase{"black.tif", FIF_TIFF, {.width = 77, .storage = Storage::MinIsBlack}, 0},
        FormatCase{"grey.png", FIF_PNG, {.width = 50, .bpp = 8}, 0},
        FormatCase{"colour.jpg", FIF_JPEG, {.width = 64, .height = 48, .bpp = 24}, 0},
        FormatCase{"palette.gif", FIF_GIF, {.width = 33, .bpp = 8}, 0},
        FormatCase{"colour.bmp", FIF_BMP, {.width = 31, .bpp = 32}, 0},
        FormatCase{"red.bmp", FIF_BMP, {.storage = Storage::RedPalette}, 0},
        FormatCase{"header.tif",
                   FIF_TIFF,
                   {.width = 900, .storage = Storage::MinIsWhite},
                   FIF_LOAD_NOPIXELS},
        FormatCase{"header.png", FIF_PNG, {.bpp = 24}, FIF_LOAD_NOPIXELS},
        // The rest of what the decoder's system-call filter was traced on.
        FormatCase{"lzw.tif", FIF_TIFF, {.width = 90, .bpp = 8}, 0},
        FormatCase{"jpeg.tif", FIF_TIFF, {.width = 64, .height = 48, .bpp = 24}, 0, TIFF_JPEG},
        FormatCase{"header.jpg", FIF_JPEG, {.bpp = 24}, FIF_LOAD_NOPIXELS},
        FormatCase{"header.bmp", FIF_BMP, {.bpp = 8}, FIF_LOAD_NOPIXELS},
        FormatCase{"header.gif", FIF_GIF, {.bpp = 8}, FIF_LOAD_NOPIXELS}));

TEST_F(DecodingTest, PcxThroughTheDecoderMatches) {
  const std::string path = scratch.File("page.pcx");
  WriteBytes(path, PcxBytes(45, 20, 1, [](int x, int y) { return x == y; }));
  const DecodedImage here = DecodeImageFile(path, FIF_PCX);
  UseDecoder(MARKWISE_DECODE);
  const DecodedImage apart = DecodeImageFile(path, FIF_PCX);
  ExpectSameImage(here.bitmap.get(), apart.bitmap.get());
}

TEST_F(DecodingTest, LaterPagesAndPageCountOfAMultiPageFile) {
  const std::string path = scratch.File("pages.tif");
  FIMULTIBITMAP* file = FreeImage_OpenMultiBitmap(FIF_TIFF, path.c_str(), TRUE, FALSE, TRUE, 0);
  for (int page = 0; page < 3; ++page) {
    const FiBitmap drawn = DrawPage({.width = 40 + page}, [page](int x, int) { return x == page; });
    FreeImage_AppendPage(file, drawn.get());
  }
  FreeImage_CloseMultiBitmap(file, TIFF_CCITTFAX4);

  const DecodedImage here = DecodeImageFile(path, FIF_TIFF, 0, 2);
  UseDecoder(MARKWISE_DECODE);
  EXPECT_EQ(CountImagePages(path, FIF_TIFF), 3);
  const DecodedImage apart = DecodeImageFile(path, FIF_TIFF, 0, 2);
  ExpectSameImage(here.bitmap.get(), apart.bitmap.get());
  EXPECT_EQ(FreeImage_GetWidth(apart.bitmap.get()), 42u);
  EXPECT_FALSE(DecodeImageFile(path, FIF_TIFF, 0, 3));
}

// Only the header is read: 60000 x 60000 is refused before any pixel memory
// is taken, here and in the decoder process alike.
TEST_F(DecodingTest, PageOverThePixelLimitIsRefusedByItsHeader) {
  const std::string path = scratch.File("huge.bmp");
  WriteBytes(path, BmpHeaderBytes(60000, 60000, 24));
  for (const std::string helper : {"", MARKWISE_DECODE}) {
    UseDecoder(helper);
    const DecodedImage decoded = DecodeImageFile(path, FIF_BMP);
    EXPECT_FALSE(decoded);
    EXPECT_EQ(decoded.failure, DecodeFailure::OverPixelLimit);
    EXPECT_EQ(decoded.reason,
              "the image is 60000 x 60000 pixels, more than the limit of 100 megapixels");
  }
}

// A header alone is held to the limit as well: the program would go on to
// use it at the size it states. The decoder refuses it as such and goes on.
TEST_F(DecodingTest, HeaderOverThePixelLimitIsRefusedByTheDecoder) {
  const std::string path = scratch.File("huge.bmp");
  WriteBytes(path, BmpHeaderBytes(60000, 60000, 24));
  DecoderProcess process(MARKWISE_DECODE, std::chrono::seconds(8));
  const OwnedDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  const DecodedImage decoded =
      process.Decode(file.get(), PageRequest(FIF_BMP, FIF_LOAD_NOPIXELS, 0, kDefaultMaxPixels));
  EXPECT_EQ(decoded.failure, DecodeFailure::OverPixelLimit);
  EXPECT_EQ(decoded.reason,
            "the image is 60000 x 60000 pixels, more than the limit of 100 megapixels");
  const pid_t decoder = process.ProcessId();
  const std::string page = Drawn("page.bmp", FIF_BMP, {.bpp = 8});
  const OwnedDescriptor next(open(page.c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_TRUE(process.Decode(next.get(), PageRequest(FIF_BMP, 0, 0, kDefaultMaxPixels)));
  EXPECT_EQ(process.ProcessId(), decoder);
}

TEST_F(DecodingTest, TiffOverThePixelLimitIsRefusedByItsDirectory) {
  const FiBitmap page = DrawPage({.width = 12000, .height = 10000}, [](int, int) { return false; });
  const std::string path = scratch.File("wide.tif");
  ASSERT_TRUE(SaveAs(page.get(), FIF_TIFF, path));  // Group 4: a few kilobytes
  UseDecoder(MARKWISE_DECODE);
  const DecodedImage decoded = DecodeImageFile(path, FIF_TIFF);
  EXPECT_EQ(decoded.failure, DecodeFailure::OverPixelLimit);
  EXPECT_EQ(decoded.reason,
            "the image is 12000 x 10000 pixels, more than the limit of 100 megapixels");
}

TEST_F(DecodingTest, PixelLimitIsASetting) {
  const std::string path = Drawn("page.png", FIF_PNG, {.width = 2000, .height = 1000, .bpp = 8});
  UseDecoder(MARKWISE_DECODE);
  SetPixelLimit(1'000'000);
  EXPECT_EQ(DecodeImageFile(path, FIF_PNG).failure, DecodeFailure::OverPixelLimit);
  SetPixelLimit(2'000'000);
  EXPECT_TRUE(DecodeImageFile(path, FIF_PNG));
}

TEST_F(DecodingTest, FilesThatAreNoImagesAreUnreadableWithoutWaiting) {
  const std::string pipe = scratch.File("pipe.tif");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  fs::create_directory(scratch.File("folder.tif"));
  UseDecoder(MARKWISE_DECODE);
  for (const std::string name : {"pipe.tif", "folder.tif", "missing.tif"}) {
    const DecodedImage decoded = DecodeImageFile(scratch.File(name), FIF_TIFF);
    EXPECT_EQ(decoded.failure, DecodeFailure::Unreadable) << name;
  }
}

TEST_F(DecodingTest, DamagedFileIsNotDecodableAndTheDecoderGoesOn) {
  const std::string good = Drawn("good.tif", FIF_TIFF, {});
  const std::string bad = scratch.File("bad.tif");
  WriteBytes(bad, ReadBytes(good).substr(0, 20));
  UseDecoder(MARKWISE_DECODE);
  EXPECT_EQ(DecodeImageFile(bad, FIF_TIFF).failure, DecodeFailure::NotDecodable);
  EXPECT_TRUE(DecodeImageFile(good, FIF_TIFF));
}

TEST_F(DecodingTest, DecoderThatCrashesIsReportedAndReplaced) {
  // It crashes on the request, not before: a decoder found dead before any
  // request is replaced without a word, and the page would be decoded.
  UseDecoder(MisbehavingOnce("crashing", "dd bs=1 count=1 <&3 >/dev/null 2>&1\nkill -SEGV $$"));
  const std::string page = Drawn("page.tif", FIF_TIFF, {});

  const DecodedImage first = DecodeImageFile(page, FIF_TIFF);
  EXPECT_EQ(first.failure, DecodeFailure::DecoderStopped);
  EXPECT_THAT(first.reason, HasSubstr("signal 11"));
  EXPECT_TRUE(DecodeImageFile(page, FIF_TIFF));
}

// The out-of-memory killer or an operator ending the decoder is no fault of
// the page's: it is decoded again in a fresh decoder, once.
TEST_F(DecodingTest, DecoderKilledFromOutsideCostsNoPage) {
  const std::string page = Drawn("page.tif", FIF_TIFF, {});
  UseDecoder(MisbehavingOnce("killed", "kill -KILL $$"));
  EXPECT_TRUE(DecodeImageFile(page, FIF_TIFF));

  UseDecoder(MisbehavingOnce("terminated", "kill -TERM $$"));
  const std::string other = Drawn("other.tif", FIF_TIFF, {.width = 50});
  DecodeAhead(page, FIF_TIFF);
  EXPECT_TRUE(DecodeImageFile(other, FIF_TIFF));  // the page sent ahead met the killed one
  EXPECT_TRUE(DecodeImageFile(page, FIF_TIFF));

  // Killed every time, the page is refused after the one retry.
  UseDecoder(Script("always-killed", "kill -KILL $$"));
  const DecodedImage refused = DecodeImageFile(page, FIF_TIFF);
  EXPECT_EQ(refused.failure, DecodeFailure::DecoderStopped);
  EXPECT_THAT(refused.reason, HasSubstr("signal 9"));
}

TEST_F(DecodingTest, DecoderThatHangsIsStoppedAfterTheTimeOut) {
  UseDecoder(MisbehavingOnce("hanging", "exec sleep 60"), std::chrono::milliseconds(300));
  const std::string page = Drawn("page.tif", FIF_TIFF, {});

  const auto start = std::chrono::steady_clock::now();
  const DecodedImage first = DecodeImageFile(page, FIF_TIFF);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(first.failure, DecodeFailure::DecoderStopped);
  EXPECT_EQ(first.reason, "the image decoder took longer than 0.3 s and was stopped");
  EXPECT_TRUE(DecodeImageFile(page, FIF_TIFF));
}

TEST_F(DecodingTest, DecoderThatSendsNonsenseIsStopped) {
  UseDecoder(Script("talking", "head -c 4096 /dev/urandom >&3; exec sleep 60"));
  const DecodedImage decoded = DecodeImageFile(Drawn("page.tif", FIF_TIFF, {}), FIF_TIFF);
  EXPECT_EQ(decoded.failure, DecodeFailure::DecoderStopped);
}

DecodeReply HeaderReply(std::uint32_t width, std::uint32_t height, std::uint32_t bpp) {
  DecodeReply reply = FailureReply(DecodeStatus::Decoded, width, height);
  reply.imageType = FIT_BITMAP;
  reply.bpp = bpp;
  reply.colours = bpp <= 8 ? 1u << bpp : 0u;
  return reply;
}

struct ReplyCase {
  const char* name;
  int flags;  // of the request
  DecodeReply reply;
  const char* reason;
};

void PrintTo(const ReplyCase& c, std::ostream* out) {
  *out << c.name;
}

class ReplyNotAnsweringItsRequest : public DecodingTest,
                                    public ::testing::WithParamInterface<ReplyCase> {};

// A reply that does not answer its request stops that decoder and refuses
// the page, and a new decoder reads the next. A header sent for a page once
// had the program allocate 2147483647 x 2147483647 pixels and abort; a
// header alone slipped past the pixel limit.
TEST_P(ReplyNotAnsweringItsRequest, StopsTheDecoderAndRefusesThePage) {
  const ReplyCase& c = GetParam();
  UseDecoder(Answering(c.name, c.reply));
  const std::string page = Drawn("page.tif", FIF_TIFF, {});
  const DecodedImage refused = DecodeImageFile(page, FIF_TIFF, c.flags);
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.failure, DecodeFailure::DecoderStopped);
  EXPECT_THAT(refused.reason, HasSubstr(c.reason));
  EXPECT_TRUE(DecodeImageFile(page, FIF_TIFF));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyNotAnsweringItsRequest,
    ::testing::Values(ReplyCase{"HeaderForAPage", 0, HeaderReply(2147483647, 2147483647, 1),
                                "no pixels, though the page was asked for"},
                      ReplyCase{"HeaderOverTheLimit", FIF_LOAD_NOPIXELS,
                                HeaderReply(60000, 60000, 24),
                                "the image is 60000 x 60000 pixels, more than the limit"},
                      ReplyCase{"StatusOfNoKind", 0, FailureReply(DecodeStatus{7}),
                                "the decoder's reply is of no kind it sends"}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

DecodeReply Answers(DecodeReply reply, DecodeOperation operation) {
  reply.answers = operation;
  return reply;
}

struct DocumentReplyCase {
  const char* name;
  DecodeOperation asked;
  DecodeReply reply;
  const char* reason;
};

void PrintTo(const DocumentReplyCase& c, std::ostream* out) {
  *out << c.name;
}

class DocumentReplyNotAnsweringItsRequest
    : public DecodingTest,
      public ::testing::WithParamInterface<DocumentReplyCase> {};

// A survey or a page file answered with anything but sound figures for that
// very request stops the decoder; a new one answers the next request.
TEST_P(DocumentReplyNotAnsweringItsRequest, StopsTheDecoderAndFails) {
  const DocumentReplyCase& c = GetParam();
  UseDecoder(Answering(c.name, c.reply));
  const FiBitmap page = DrawPage({}, [](int x, int y) { return x == y; });
  const std::string file = scratch.File("two.tif");
  ASSERT_TRUE(formgen::SaveMultiPageTiff({page.get(), page.get()}, file));
  if (c.asked == DecodeOperation::SurveyPages) {
    const Expected<DocumentSurvey> refused = SurveyDocument(file, FIF_TIFF);
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error(), HasSubstr(c.reason));
    const Expected<DocumentSurvey> surveyed = SurveyDocument(file, FIF_TIFF);
    ASSERT_TRUE(surveyed) << surveyed.error();
    EXPECT_EQ(surveyed->pages, 2);
  } else {
    const Expected<std::string> refused = DocumentPageFile(file, FIF_TIFF, 1);
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error(), HasSubstr(c.reason));
    EXPECT_TRUE(DocumentPageFile(file, FIF_TIFF, 1));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, DocumentReplyNotAnsweringItsRequest,
    ::testing::Values(
        DocumentReplyCase{"SurveyAnsweredAsAPage", DecodeOperation::SurveyPages,
                          Answers(SurveyReply(2, 100), DecodeOperation::LoadPage),
                          "does not answer the survey"},
        DocumentReplyCase{
            "SurveyOfMorePagesThanCounted", DecodeOperation::SurveyPages,
            Answers(SurveyReply(kMaxDocumentPages + 2, 100), DecodeOperation::SurveyPages),
            "no sound figures"},
        DocumentReplyCase{"PageFileAnsweredAsASurvey", DecodeOperation::PageAsFile,
                          Answers(PageFileReply(100), DecodeOperation::SurveyPages),
                          "does not answer the page asked for"},
        DocumentReplyCase{
            "PageFileTooLarge", DecodeOperation::PageAsFile,
            Answers(PageFileReply(kMaxPageFileBytes + 1), DecodeOperation::PageAsFile),
            "no sound size"},
        DocumentReplyCase{"PageFileWithPixels", DecodeOperation::PageAsFile,
                          Answers(HeaderReply(10, 10, 1), DecodeOperation::PageAsFile),
                          "no sound size"}),
    [](const ::testing::TestParamInfo<DocumentReplyCase>& info) {
      return std::string(info.param.name);
    });

// A page count no file of that size could hold would have the program ask
// for one missing page after another.
TEST_F(DecodingTest, PageCountBeyondTheFileStopsTheDecoder) {
  UseDecoder(Answering("counting", PageCountReply(std::numeric_limits<int>::max())));
  const std::string page = Drawn("page.tif", FIF_TIFF, {});
  EXPECT_EQ(CountImagePages(page, FIF_TIFF), 0);
  EXPECT_EQ(CountImagePages(page, FIF_TIFF), 1);
}

// What a decoder taken over by a crafted file tries once confined, and how it
// ends: refused (100 + EPERM) or killed by the filter (SIGSYS).
struct Misdeed {
  const char* name;
  const char* outcome;
};

constexpr const char* kRefused = "the image decoder ended with code 101";
constexpr const char* kKilled = "the image decoder stopped on signal 31";

void PrintTo(const Misdeed& m, std::ostream* out) {
  *out << m.name;
}

class TakenOverDecoder : public DecodingTest, public ::testing::WithParamInterface<Misdeed> {};

// The real decoder with a library preloaded that misbehaves after the
// decoder has confined itself: the attempt fails, the file it held is as it
// was, and the next page is decoded.
TEST_P(TakenOverDecoder, FailsAndTheRunGoesOn) {
  const Misdeed& m = GetParam();
  UseDecoder(MisbehavingOnce(
      m.name, std::string("MARKWISE_MISDEED=") + m.name +
                  " LD_PRELOAD='" MARKWISE_MISBEHAVING_DECODER "'"
                  // AddressSanitizer wants its runtime first; this library only wraps a call.
                  " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\""
                  " exec '" MARKWISE_DECODE "' \"$@\""));
  const std::string page = Drawn("page.tif", FIF_TIFF, {});
  struct stat before {};
  ASSERT_EQ(stat(page.c_str(), &before), 0);

  const DecodedImage first = DecodeImageFile(page, FIF_TIFF);
  EXPECT_EQ(first.failure, DecodeFailure::DecoderStopped);
  EXPECT_THAT(first.reason, HasSubstr(m.outcome));
  struct stat after {};
  ASSERT_EQ(stat(page.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);  // xattrs and times too
  EXPECT_TRUE(DecodeImageFile(page, FIF_TIFF));
}

INSTANTIATE_TEST_SUITE_P(
    Misdeeds, TakenOverDecoder,
    ::testing::Values(Misdeed{"TypeIntoTerminal", kRefused}, Misdeed{"SignalTheProgram", kKilled},
                      Misdeed{"SignalEveryProcess", kKilled}, Misdeed{"StartAProcess", kKilled},
                      Misdeed{"ChmodTheFile", kRefused}, Misdeed{"SetTimesOfTheFile", kRefused},
                      Misdeed{"AddXattrToTheFile", kRefused}, Misdeed{"NameTheHost", kRefused},
                      Misdeed{"ReadTheKernelLog", kRefused}, Misdeed{"OpenAFileSystem", kRefused},
                      Misdeed{"GrowPageMemory", kRefused},
                      Misdeed{"CommitMemoryPastThePageMemory", kRefused}),
    [](const ::testing::TestParamInfo<Misdeed>& info) { return std::string(info.param.name); });

// The decoder runs in a session of its own with no terminal on any
// descriptor, even when the program's stderr is the operator's terminal: one
// taken over could otherwise type commands into it (TIOCSTI).
TEST_F(DecodingTest, DecoderHasNoTerminal) {
  const OwnedDescriptor terminal(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_GE(terminal.get(), 0);
  ASSERT_EQ(grantpt(terminal.get()), 0);
  ASSERT_EQ(unlockpt(terminal.get()), 0);
  const std::string name = ptsname(terminal.get());
  const OwnedDescriptor screen(open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  const OwnedDescriptor programStderr(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0));
  DecoderProcess process(MARKWISE_DECODE, std::chrono::seconds(8));
  dup2(screen.get(), STDERR_FILENO);
  process.StartEarly();
  dup2(programStderr.get(), STDERR_FILENO);
  const pid_t pid = process.ProcessId();
  ASSERT_GT(pid, 0);

  const std::string stat = ReadBytes("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  char state = 0;
  pid_t parent = 0, group = 0, session = 0;
  int controllingTerminal = -1;
  fields >> state >> parent >> group >> session >> controllingTerminal;
  EXPECT_EQ(session, pid);
  EXPECT_EQ(controllingTerminal, 0);
  for (const fs::directory_entry& fd :
       fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code error;
    EXPECT_NE(fs::read_symlink(fd.path(), error).string(), name) << fd.path();
  }
}

TEST_F(DecodingTest, MissingDecoderIsReportedForEachPage) {
  UseDecoder(scratch.File("no-such-decoder"));
  const DecodedImage decoded = DecodeImageFile(Drawn("page.tif", FIF_TIFF, {}), FIF_TIFF);
  EXPECT_EQ(decoded.failure, DecodeFailure::DecoderStopped);
  EXPECT_THAT(decoded.reason, HasSubstr("could not be started"));
}

// Whether this process may use the capability (as root it usually may).
bool HoldsCapability(int capability) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("CapEff:\t", 0) == 0) {
      return ((std::stoull(line.substr(8), nullptr, 16) >> capability) & 1) != 0;
    }
  }
  return false;
}

TEST_F(DecodingTest, DecoderIsConfinedAndEndsWhenTheProgramLetsGo) {
  const std::string page = Drawn("page.tif", FIF_TIFF, {});
  pid_t pid = -1;
  {
    DecoderProcess process(MARKWISE_DECODE, std::chrono::seconds(8));
    const int fd = open(page.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_TRUE(process.Decode(fd, PageRequest(FIF_TIFF, 0, 0, kDefaultMaxPixels)));
    close(fd);
    pid = process.ProcessId();
    // The real decoder confines itself before its first request.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string text((std::istreambuf_iterator<char>(status)), {});
    EXPECT_THAT(text, HasSubstr("NoNewPrivs:\t1"));
    EXPECT_THAT(text, HasSubstr("Seccomp:\t2"));
    // Started by root, it keeps no capability either.
    for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapAmb"}) {
      EXPECT_THAT(text, HasSubstr(std::string(set) + ":\t0000000000000000"));
    }
    if (HoldsCapability(CAP_SETPCAP)) EXPECT_THAT(text, HasSubstr("CapBnd:\t0000000000000000"));
  }
  ASSERT_GT(pid, 0);
  EXPECT_NE(kill(pid, 0), 0);  // ended and reaped
}

// A page sent ahead is decoded while the program does other work; what the
// program then gets is the file as it is when it asks for it.
enum class Meanwhile { Nothing, Replaced, Rewritten, Removed, OtherFileFirst, PageCountFirst };

struct AheadCase {
  const char* name;
  Meanwhile meanwhile;
};

void PrintTo(const AheadCase& c, std::ostream* out) {
  *out << c.name;
}

class DecodedAhead : public DecodingTest, public ::testing::WithParamInterface<AheadCase> {};

TEST_P(DecodedAhead, GivesTheFileAsItIsWhenAskedFor) {
  const Meanwhile meanwhile = GetParam().meanwhile;
  const std::string page = Drawn("page.tif", FIF_TIFF, {.width = 120});
  const std::string other = Drawn("other.tif", FIF_TIFF, {.width = 300, .height = 90});
  const DecodedImage pageHere = DecodeImageFile(page, FIF_TIFF);
  const DecodedImage otherHere = DecodeImageFile(other, FIF_TIFF);
  UseDecoder(MARKWISE_DECODE);

  DecodeAhead(page, FIF_TIFF);
  const DecodedImage* expected = &pageHere;
  switch (meanwhile) {
    case Meanwhile::Nothing:
      break;
    case Meanwhile::Replaced:
      WriteBytes(scratch.File("new.tif"), ReadBytes(other));
      fs::rename(scratch.File("new.tif"), page);
      expected = &otherHere;
      break;
    case Meanwhile::Rewritten:  // the same file, written over once it has been decoded
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      WriteBytes(page, ReadBytes(other));
      expected = &otherHere;
      break;
    case Meanwhile::Removed:
      fs::remove(page);
      expected = nullptr;
      break;
    case Meanwhile::OtherFileFirst:
      ExpectSameImage(DecodeImageFile(other, FIF_TIFF).bitmap.get(), otherHere.bitmap.get());
      break;
    case Meanwhile::PageCountFirst:
      EXPECT_EQ(CountImagePages(other, FIF_TIFF), 1);
      break;
  }

  const DecodedImage taken = DecodeImageFile(page, FIF_TIFF);
  if (expected == nullptr) {
    EXPECT_EQ(taken.failure, DecodeFailure::Unreadable);
  } else {
    ExpectSameImage(taken.bitmap.get(), expected->bitmap.get());
  }
  // Nothing is left waiting to confuse the requests that follow.
  ExpectSameImage(DecodeImageFile(other, FIF_TIFF).bitmap.get(), otherHere.bitmap.get());
}

INSTANTIATE_TEST_SUITE_P(Meanwhile, DecodedAhead,
                         ::testing::Values(AheadCase{"Nothing", Meanwhile::Nothing},
                                           AheadCase{"Replaced", Meanwhile::Replaced},
                                           AheadCase{"Rewritten", Meanwhile::Rewritten},
                                           AheadCase{"Removed", Meanwhile::Removed},
                                           AheadCase{"OtherFileFirst", Meanwhile::OtherFileFirst},
                                           AheadCase{"PageCountFirst", Meanwhile::PageCountFirst}),
                         [](const ::testing::TestParamInfo<AheadCase>& info) {
                           return std::string(info.param.name);
                         });

// A run surveys each TIFF for more pages just before it reads the page it
// sent ahead: the decoder counted them with the first page, and the survey
// says what asking would, for that file as it is now.
TEST_F(DecodingTest, ASurveyOfAPageDecodedAheadCountsItsPagesAsAskingWould) {
  const FiBitmap small = DrawPage({.width = 40, .height = 30}, [](int x, int y) { return x == y; });
  const FiBitmap large = DrawPage({.width = 90, .height = 70}, [](int x, int y) { return x < y; });
  const std::string one = Drawn("one.tif", FIF_TIFF, {.width = 120});
  const std::string three = scratch.File("three.tif");
  ASSERT_TRUE(formgen::SaveMultiPageTiff({small.get(), large.get(), small.get()}, three));
  const std::string two = scratch.File("two.tif");
  ASSERT_TRUE(formgen::SaveMultiPageTiff({large.get(), large.get()}, two));
  UseDecoder(MARKWISE_DECODE);

  for (const std::string& file : {one, three}) {
    const Expected<DocumentSurvey> asked = SurveyDocument(file, FIF_TIFF);
    ASSERT_TRUE(asked) << asked.error();
    DecodeAhead(file, FIF_TIFF);
    const Expected<DocumentSurvey> ahead = SurveyDocument(file, FIF_TIFF);
    ASSERT_TRUE(ahead) << ahead.error();
    EXPECT_EQ(ahead->pages, asked->pages) << file;
    EXPECT_EQ(ahead->totalPixels, asked->totalPixels) << file;
    EXPECT_TRUE(DecodeImageFile(file, FIF_TIFF));  // the page sent ahead is still there
  }
  EXPECT_EQ(SurveyDocument(three, FIF_TIFF)->totalPixels, 2u * 40 * 30 + 90 * 70);

  // Replaced after it was decoded, the file is surveyed as it is now.
  DecodeAhead(three, FIF_TIFF);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  fs::rename(two, three);
  const Expected<DocumentSurvey> now = SurveyDocument(three, FIF_TIFF);
  ASSERT_TRUE(now) << now.error();
  EXPECT_EQ(now->pages, 2);
  EXPECT_EQ(now->totalPixels, 2u * 90 * 70);
}

// The time-out of a page sent ahead runs from when it was sent: the program
// that comes for it after the time-out finds a stopped decoder at once.
TEST_F(DecodingTest, PageSentAheadIsHeldToTheTimeOutFromWhenItWasSent) {
  UseDecoder(MisbehavingOnce("hanging", "exec sleep 60"), std::chrono::milliseconds(300));
  const std::string page = Drawn("page.tif", FIF_TIFF, {});

  DecodeAhead(page, FIF_TIFF);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  const auto start = std::chrono::steady_clock::now();
  const DecodedImage first = DecodeImageFile(page, FIF_TIFF);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  EXPECT_EQ(first.failure, DecodeFailure::DecoderStopped);
  EXPECT_EQ(first.reason, "the image decoder took longer than 0.3 s and was stopped");
  EXPECT_TRUE(DecodeImageFile(page, FIF_TIFF));
}

// A page sent ahead that brings the decoder down is refused for it when its
// turn comes, and what was asked for in between is decoded by a new decoder.
TEST_F(DecodingTest, PageSentAheadThatCrashesTheDecoderCostsOnlyItself) {
  // It crashes once it has the request: a decoder that dies before it took
  // the page off the socket did not die of it, and the page is sent again.
  UseDecoder(MisbehavingOnce("crashing", "dd bs=1 count=1 <&3 >/dev/null 2>&1\nkill -SEGV $$"));
  const std::string page = Drawn("page.tif", FIF_TIFF, {});
  const std::string other = Drawn("other.tif", FIF_TIFF, {.width = 50});

  DecodeAhead(page, FIF_TIFF);
  EXPECT_TRUE(DecodeImageFile(other, FIF_TIFF));
  const DecodedImage crashed = DecodeImageFile(page, FIF_TIFF);
  EXPECT_EQ(crashed.failure, DecodeFailure::DecoderStopped);
  EXPECT_THAT(crashed.reason, HasSubstr("signal 11"));
  EXPECT_TRUE(DecodeImageFile(page, FIF_TIFF));
}

// A request names one of the two page memories; any other number is no
// request the decoder serves.
TEST(DecodeRequestTest, NamesOneOfThePageMemories) {
  DecodeRequest request = PageRequest(FIF_TIFF, 0, 0, kDefaultMaxPixels);
  for (std::uint32_t slot = 0; slot < kPageMemorySlots + 2; ++slot) {
    request.slot = slot;
    EXPECT_EQ(IsValidRequest(request), slot < kPageMemorySlots) << slot;
  }
}

// Pages sent ahead two at a time, as a run sends them: each comes in its
// turn as its file is then, a survey in between is answered from the page
// ahead, and a page that brings the decoder down costs only itself, the
// page behind it being decoded afresh.
TEST_F(DecodingTest, PagesSentTwoAheadComeEachInItsTurn) {
  std::vector<std::string> pages;
  std::vector<DecodedImage> here;
  for (int i = 0; i < 5; ++i) {
    pages.push_back(Drawn("page" + std::to_string(i) + ".tif", FIF_TIFF, {.width = 60 + 20 * i}));
    here.push_back(DecodeImageFile(pages.back(), FIF_TIFF));
  }
  const std::string bytes = FuzzCaseBytes(FuzzCaseFiles("decoder_crashes").front());
  const std::string breaking = scratch.File(fuzz::PageNameFor(static_cast<std::uint8_t>(bytes[0])));
  WriteBytes(breaking, bytes.substr(1));
  pages[2] = breaking;
  const std::string replacement = Drawn("replacement.tif", FIF_TIFF, {.width = 300, .height = 90});
  const DecodedImage replacementHere = DecodeImageFile(replacement, FIF_TIFF);
  UseDecoder(MARKWISE_DECODE, std::chrono::seconds(2));

  const auto take = [&](std::size_t i) {
    std::vector<FileAhead> ahead;
    for (std::size_t k = i + 1; k < pages.size() && k <= i + 2; ++k) {
      ahead.push_back({pages[k], *PageFormatOf(pages[k])});
    }
    return DecodeImageFile(pages[i], *PageFormatOf(pages[i]), ahead, FileLinks::Follow,
                           OneBitRows::InBitmap);
  };
  ExpectSameImage(take(0).bitmap.get(), here[0].bitmap.get());
  const Expected<DocumentSurvey> survey = SurveyDocument(pages[1], FIF_TIFF);
  ASSERT_TRUE(survey) << survey.error();
  EXPECT_EQ(survey->pages, 1);
  ExpectSameImage(take(1).bitmap.get(), here[1].bitmap.get());
  EXPECT_FALSE(take(2));
  // Replaced once it was sent ahead, a page is given as it is now.
  WriteBytes(scratch.File("new.tif"), ReadBytes(replacement));
  fs::rename(scratch.File("new.tif"), pages[4]);
  ExpectSameImage(take(3).bitmap.get(), here[3].bitmap.get());
  ExpectSameImage(take(4).bitmap.get(), replacementHere.bitmap.get());
  // Nothing is left waiting to confuse the requests that follow.
  ExpectSameImage(DecodeImageFile(pages[0], FIF_TIFF).bitmap.get(), here[0].bitmap.get());
}

// Files the fuzzer found to crash or stall the image library itself: decoded
// apart, each costs only itself, within the time-out, and the decoder that
// follows reads a good page.
TEST_F(DecodingTest, FilesThatBreakTheImageLibraryCostOnlyThemselves) {
  const std::string good = Drawn("good.tif", FIF_TIFF, {});
  UseDecoder(MARKWISE_DECODE, std::chrono::seconds(2));
  for (const fs::path& file : FuzzCaseFiles("decoder_crashes")) {
    const std::string bytes = FuzzCaseBytes(file);
    ASSERT_FALSE(bytes.empty()) << file;
    const std::string page = scratch.File(fuzz::PageNameFor(static_cast<std::uint8_t>(bytes[0])));
    WriteBytes(page, bytes.substr(1));
    EXPECT_FALSE(DecodeImageFile(page, *PageFormatOf(page))) << file;
    EXPECT_TRUE(DecodeImageFile(good, FIF_TIFF)) << "after " << file;
  }
}

}  // namespace
}  // namespace markwise
