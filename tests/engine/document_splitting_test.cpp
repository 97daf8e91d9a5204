/*
 * Tests how a scanned document is split into one TIFF file per page. The pure helpers come first:
 * PageFileName builds numbered, length-limited names, and DocumentFormatOf picks TIFF or PDF from
 * the extension. The splitting cases draw one-bit pages whose ink block moves with the page number
 * and save them as a multi-page TIFF or a PDF. They then run SplitDocument on a scratch folder and
 * check the outcome, the page names, what the folder holds and where each page's ink lies. Every
 * splitting case runs once decoding in this process and once through the decoder configured as
 * MARKWISE_DECODE.
 */
#include "engine/pipeline/document_splitting.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "decode/freeimage_bitmap.h"
#include "decode/image_decoding.h"
#include "decode/page_admin.h"
#include "formgen/document_files.h"
#include "scratch_folder.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;

// ---- page file names ----

struct NameCase {
  // The stem is everything before the last dot, so "a.b.pdf" keeps "a.b" and "noext" keeps its
  // whole name; the page file always ends in ".tif".
  const char* document;
  int page;
  // Sets the number's width: 999 still gives three digits, 1000 gives four, so page 7 of 1000 is
  // "p0007".
  int count;
  const char* expected;
};

class PageFileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(PageFileNames, NumberedToTheCountsWidthWithAtLeastThreeDigits) {
  const NameCase& c = GetParam();
  EXPECT_EQ(PageFileName(c.document, c.page, c.count), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Widths, PageFileNames,
                         ::testing::Values(NameCase{"scan.tif", 1, 3, "scan-p001.tif"},
                                           NameCase{"scan.TIFF", 3, 3, "scan-p003.tif"},
                                           NameCase{"batch.pdf", 12, 99, "batch-p012.tif"},
                                           NameCase{"batch.pdf", 999, 999, "batch-p999.tif"},
                                           NameCase{"batch.pdf", 7, 1000, "batch-p0007.tif"},
                                           NameCase{"a.b.pdf", 1, 1, "a.b-p001.tif"},
                                           NameCase{"noext", 2, 2, "noext-p002.tif"}));

// Steps one character at a time. The lead byte gives the length: below 0x80 one byte, from 0xF0
// four, from 0xE0 three, otherwise two. A continuation byte in lead position fails, as does a
// sequence running past the end, and every following byte must carry the top bits 10.
bool IsUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead >= 0x80 && lead < 0xC0) return false;
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// Stems of two-, three- and four-byte characters, shifted by a leading
// letter so the limit falls at every place within a character.
TEST(PageFileName, ALongStemIsCutAtACharacterBoundaryToFit255Bytes) {
  for (const std::string character : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x93\x84"}) {
    for (int lead = 0; lead < 4; ++lead) {
      std::string stem(static_cast<std::size_t>(lead), 'a');
      while (stem.size() < 400) stem += character;
      for (const int count : {3, 1000}) {
        const std::string name = PageFileName(stem + ".pdf", 1, count);
        const std::string suffix = count == 3 ? "-p001.tif" : "-p0001.tif";
        SCOPED_TRACE(name);
        EXPECT_LE(name.size(), 255u);
        // The cut removes less than one whole character beyond the limit; with a three-byte
        // character the name is 253 to 255 bytes.
        EXPECT_GT(name.size(), 255u - character.size());
        EXPECT_TRUE(name.ends_with(suffix));
        EXPECT_TRUE(IsUtf8(name));
        // What precedes the suffix must be a prefix of the stem, so trimming only shortens from
        // the end.
        EXPECT_TRUE(stem.starts_with(name.substr(0, name.size() - suffix.size())));
      }
    }
  }
  // 246 stem bytes plus the nine-byte "-p001.tif" make exactly 255, which must pass uncut.
  EXPECT_EQ(PageFileName(std::string(246, 'x') + ".pdf", 1, 2),
            std::string(246, 'x') + "-p001.tif");
}

struct FormatCase {
  const char* name;
  std::optional<FREE_IMAGE_FORMAT> format;
};

class DocumentFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DocumentFormats, TiffAndPdfInAnyCase) {
  EXPECT_EQ(DocumentFormatOf(GetParam().name), GetParam().format) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, DocumentFormats,
    ::testing::Values(FormatCase{"a.tif", FIF_TIFF}, FormatCase{"a.TIFF", FIF_TIFF},
                      FormatCase{"a.pdf", kPdfFormat}, FormatCase{"a.PDF", kPdfFormat},
                      FormatCase{"a.png", std::nullopt}, FormatCase{"a.jpg", std::nullopt},
                      FormatCase{"a.pdf.txt", std::nullopt}, FormatCase{"pdf", std::nullopt}));

// ---- splitting ----

constexpr int kWidth = 240;
constexpr int kHeight = 120;
constexpr unsigned kDotsPerMetre = 3937;  // 100 dpi

// A one-bit page, white then black as scanners write it, whose block of ink
// moves with its number, so that pages cannot be mistaken for each other.
FiBitmap NumberedPage(int number) {
  FiBitmap page(FreeImage_Allocate(kWidth, kHeight, 1));
  RGBQUAD* palette = FreeImage_GetPalette(page.get());
  // Index 0 is white and 1 black, so a set bit is ink.
  palette[0] = RGBQUAD{255, 255, 255, 0};
  palette[1] = RGBQUAD{0, 0, 0, 0};
  for (int y = 0; y < 40; ++y) {
    // FreeImage stores scan lines bottom-up, so these are rows 10 to 49 counted from the top.
    BYTE* row = FreeImage_GetScanLine(page.get(), kHeight - 1 - (10 + y));
    for (int x = 20 * number; x < 20 * number + 40; ++x) {
      // Bits run from the most significant down, so column x is bit 0x80 >> (x % 8) of byte x / 8;
      // for number 9 the block covers columns 180 to 219 of 240.
      row[x / 8] = static_cast<BYTE>(row[x / 8] | (0x80 >> (x % 8)));
    }
  }
  FreeImage_SetDotsPerMeterX(page.get(), kDotsPerMetre);
  FreeImage_SetDotsPerMeterY(page.get(), kDotsPerMetre);
  return page;
}

std::vector<FiBitmap> NumberedPages(int count) {
  std::vector<FiBitmap> pages;
  // Numbers repeat every ten, so page 10 carries number 0 with ink in columns 0 to 39.
  for (int number = 1; number <= count; ++number) pages.push_back(NumberedPage(number % 10));
  return pages;
}

std::vector<FIBITMAP*> Raw(const std::vector<FiBitmap>& pages) {
  std::vector<FIBITMAP*> raw;
  for (const FiBitmap& page : pages) raw.push_back(page.get());
  return raw;
}

// Where a page's ink is: the columns of its first ink pixel and past its last
// on the row through the block.
std::pair<int, int> InkColumns(FIBITMAP* page) {
  // Greyscale lets one threshold serve both the one-bit TIFF pages and the eight-bit rendered PDF
  // pages.
  const FiBitmap grey(FreeImage_ConvertToGreyscale(page));
  const BYTE* row =
      FreeImage_GetScanLine(grey.get(), static_cast<int>(FreeImage_GetHeight(grey.get())) * 2 / 3);
  int first = -1, last = -1;
  for (int x = 0; x < static_cast<int>(FreeImage_GetWidth(grey.get())); ++x) {
    if (row[x] < 128) {
      if (first < 0) first = x;
      last = x + 1;
    }
  }
  // Both stay -1 when the row holds no ink.
  return {first, last};
}

// Makes a flush fail from the n-th on, as a full disk does. Each file is
// flushed on its own, so the count says which.
class FailingFlusher final : public FileFlusher {
 public:
  explicit FailingFlusher(int from) : from_(from) {}
  bool OneFlushServes(int) override { return false; }
  bool Flush(int fd, const std::string& path) override {
    // calls_ counts every call, so from 1 fails the first flush and all later ones, while earlier
    // calls reach the real FileFlusher.
    if (++calls_ >= from_) {
      errno = ENOSPC;
      return false;
    }
    return FileFlusher::Flush(fd, path);
  }

 private:
  int from_;
  int calls_ = 0;
};

// Each case once in this process and once in the confined decoder.
class DocumentSplitting : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // TearDown's empty configuration returns later tests to in-process decoding.
    if (GetParam()) ConfigureImageDecoding({MARKWISE_DECODE});
    folder = scratch.Folder("in");
  }
  void TearDown() override { ConfigureImageDecoding({}); }

  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  void WritePdf(const std::string& name, const std::vector<FiBitmap>& pages) const {
    // The pages are written at 100, the resolution they were drawn at.
    std::ofstream(folder + name, std::ios::binary) << formgen::PdfBytes(Raw(pages), 100);
  }
  DocumentSplit Split(const std::string& name, SplitLimits limits = Roomy(),
                      FileFlusher* flusher = nullptr) const {
    FlushGrouping grouping;
    grouping.flusher = flusher;
    return SplitDocument(folder, name, limits, grouping);
  }
  // At most 1000 pages and 50,000,000 pixels in all, far above any document here.
  static SplitLimits Roomy() { return {1000, 50'000'000}; }

  ScratchFolder scratch;
  std::string folder;
};

TEST_P(DocumentSplitting, AMultiPageTiffGivesOnePageFileEachKeepingItsCompression) {
  const std::vector<FiBitmap> pages = NumberedPages(3);
  ASSERT_TRUE(formgen::SaveMultiPageTiff(Raw(pages), folder + "scan.tiff"));

  const DocumentSplit split = Split("scan.tiff");
  ASSERT_EQ(split.outcome, SplitOutcome::Split) << split.reason;
  EXPECT_EQ(split.pages,
            (std::vector<std::string>{"scan-p001.tif", "scan-p002.tif", "scan-p003.tif"}));
  EXPECT_EQ(Files(), (std::set<std::string>{"scan.tiff", "scan-p001.tif", "scan-p002.tif",
                                            "scan-p003.tif"}));
  for (int number = 1; number <= 3; ++number) {
    const std::string path = folder + split.pages[static_cast<std::size_t>(number - 1)];
    SCOPED_TRACE(path);
    PageAdmin admin;
    ASSERT_TRUE(admin.AdminFile(path));
    EXPECT_EQ(admin.PageCount(), 1);
    // Still Group 4, ink still the set bit.
    EXPECT_EQ(admin.TypeCode(), kTypeBilevelInkSet);
    const FiBitmap loaded(FreeImage_Load(FIF_TIFF, path.c_str(), 0));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(FreeImage_GetBPP(loaded.get()), 1u);
    EXPECT_EQ(FreeImage_GetDotsPerMeterX(loaded.get()), kDotsPerMetre);
    // Each file's block must sit where its page number put it, which proves both the order and the
    // content of the pages.
    EXPECT_EQ(InkColumns(loaded.get()), std::make_pair(20 * number, 20 * number + 40));
  }
}

TEST_P(DocumentSplitting, AOnePageTiffIsAPageNotADocument) {
  const std::vector<FiBitmap> pages = NumberedPages(1);
  ASSERT_TRUE(formgen::SaveMultiPageTiff(Raw(pages), folder + "one.tif"));
  EXPECT_EQ(Split("one.tif").outcome, SplitOutcome::NotADocument);
  EXPECT_EQ(Files(), std::set<std::string>{"one.tif"});
}

TEST_P(DocumentSplitting, PdfPagesAreRenderedInGreyAtTheResolutionSet) {
  // SetPdfDpi is process-wide. It is reset straight after the split, before any ASSERT can return
  // early, so later cases render at kDefaultPdfDpi.
  SetPdfDpi(200);
  WritePdf("batch.pdf", NumberedPages(3));

  const DocumentSplit split = Split("batch.pdf");
  SetPdfDpi(kDefaultPdfDpi);
  ASSERT_EQ(split.outcome, SplitOutcome::Split) << split.reason;
  ASSERT_EQ(split.pages.size(), 3u);
  for (int number = 1; number <= 3; ++number) {
    const std::string path = folder + split.pages[static_cast<std::size_t>(number - 1)];
    SCOPED_TRACE(path);
    const FiBitmap loaded(FreeImage_Load(FIF_TIFF, path.c_str(), 0));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(FreeImage_GetBPP(loaded.get()), 8u);
    EXPECT_EQ(FreeImage_GetWidth(loaded.get()), 2u * kWidth);  // 100 dpi drawn, 200 rendered
    EXPECT_EQ(FreeImage_GetHeight(loaded.get()), 2u * kHeight);
    EXPECT_EQ(DpiFromDotsPerMetre(FreeImage_GetDotsPerMeterX(loaded.get())), 200);
    const auto [first, last] = InkColumns(loaded.get());
    // At 200 dpi page n's block spans columns 40n to 40n + 80; two pixels of slack allow for how
    // its edges render.
    EXPECT_NEAR(first, 40 * number, 2);
    EXPECT_NEAR(last, 40 * number + 80, 2);
  }
}

TEST_P(DocumentSplitting, ASinglePagePdfIsSplitToo) {
  WritePdf("one.pdf", NumberedPages(1));
  // Unlike a one-page TIFF, a one-page PDF still becomes a page file.
  const DocumentSplit split = Split("one.pdf");
  ASSERT_EQ(split.outcome, SplitOutcome::Split) << split.reason;
  EXPECT_EQ(split.pages, std::vector<std::string>{"one-p001.tif"});
}

TEST_P(DocumentSplitting, MoreThanTheMostPagesIsRefusedFromTheHeaderAlone) {
  WritePdf("many.pdf", NumberedPages(12));
  const DocumentSplit split = Split("many.pdf", {11, 50'000'000});
  EXPECT_EQ(split.outcome, SplitOutcome::Refused);
  EXPECT_EQ(split.reason, "the file has more than 11 pages");
  EXPECT_EQ(Files(), std::set<std::string>{"many.pdf"});
  // Twelve pages pass a limit of twelve, so the page limit is inclusive.
  EXPECT_EQ(Split("many.pdf", {12, 50'000'000}).outcome, SplitOutcome::Split);
}

TEST_P(DocumentSplitting, PagesOverThePixelLimitTogetherAreRefused) {
  const std::vector<FiBitmap> pages = NumberedPages(4);
  ASSERT_TRUE(formgen::SaveMultiPageTiff(Raw(pages), folder + "big.tif"));
  // 4 x 240 x 120 = 115200 pixels over all pages. A limit one below refuses the split, and exactly
  // that many lets it through.
  const std::uint64_t total = 4ull * kWidth * kHeight;
  const DocumentSplit split = Split("big.tif", {1000, total - 1});
  EXPECT_EQ(split.outcome, SplitOutcome::Refused);
  EXPECT_NE(split.reason.find("more than the limit"), std::string::npos) << split.reason;
  EXPECT_EQ(Files(), std::set<std::string>{"big.tif"});
  EXPECT_EQ(Split("big.tif", {1000, total}).outcome, SplitOutcome::Split);
}

TEST_P(DocumentSplitting, ADamagedPdfIsRefused) {
  std::ofstream(folder + "bad.pdf", std::ios::binary) << "%PDF-1.4\nnot a document";
  const DocumentSplit split = Split("bad.pdf");
  EXPECT_EQ(split.outcome, SplitOutcome::Refused);
  EXPECT_EQ(split.reason, "the file is no PDF that can be read");
  EXPECT_EQ(Files(), std::set<std::string>{"bad.pdf"});
}

// A page whose text names a font the document does not hold: the confined
// decoder looks up no font, so it leaves the text out and draws the rest.
TEST_P(DocumentSplitting, TextInAFontTheDocumentLacksNeedsNoFontFile) {
  const std::string content = "BT /F1 24 Tf 10 60 Td (Name) Tj ET\n0 0 0 rg 100 10 40 30 re f\n";
  std::ofstream(folder + "text.pdf", std::ios::binary)
      << "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
         "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
         "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]"
         "/Resources<</Font<</F1 5 0 R>>>>/Contents 4 0 R>>endobj\n"
         "4 0 obj<</Length "
      << content.size() << ">>stream\n"
      << content
      << "endstream\nendobj\n"
         "5 0 obj<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>endobj\n"
         "trailer<</Root 1 0 R>>\n%%EOF\n";
  // At 72 dpi one point is one pixel, so the 200-point page renders 200 pixels wide.
  SetPdfDpi(72);
  const DocumentSplit split = Split("text.pdf");
  SetPdfDpi(kDefaultPdfDpi);
  ASSERT_EQ(split.outcome, SplitOutcome::Split) << split.reason;
  const FiBitmap page(FreeImage_Load(FIF_TIFF, (folder + "text-p001.tif").c_str(), 0));
  ASSERT_TRUE(page);
  EXPECT_EQ(FreeImage_GetWidth(page.get()), 200u);
  // The filled rectangle, 40 x 30 points from (100, 10) up from the bottom.
  EXPECT_LT(FreeImage_GetScanLine(page.get(), 25)[120], 64);
  EXPECT_GT(FreeImage_GetScanLine(page.get(), 25)[60], 192);
}

// A full disk at any page: no page file stays, the document does.
TEST_P(DocumentSplitting, AFailedWriteLeavesNoPageFile) {
  const std::vector<FiBitmap> pages = NumberedPages(40);  // two flushes' worth
  ASSERT_TRUE(formgen::SaveMultiPageTiff(Raw(pages), folder + "scan.tif"));
  // Each starting call gets a fresh flusher against the same untouched document. Whichever flush
  // fails first, the split must report NotWritten with the disk-full text, list no pages and leave
  // only scan.tif.
  for (const int from : {1, 2, 33, 34, 41, 42}) {
    SCOPED_TRACE(from);
    FailingFlusher flusher(from);
    const DocumentSplit split = Split("scan.tif", Roomy(), &flusher);
    EXPECT_EQ(split.outcome, SplitOutcome::NotWritten);
    EXPECT_NE(split.reason.find(std::strerror(ENOSPC)), std::string::npos) << split.reason;
    EXPECT_TRUE(split.pages.empty());
    EXPECT_EQ(Files(), std::set<std::string>{"scan.tif"});
  }
}

// Page files a killed split left are replaced, whatever they hold.
// A split cut short leaves whole page files, the same pages the next split
// makes: they are replaced. A different file of a page's name (a page still
// to be read or moved on) is never replaced: the page takes a free name.
TEST_P(DocumentSplitting, PageFilesOfAnEarlierSplitAreReplacedOthersKept) {
  const std::vector<FiBitmap> pages = NumberedPages(2);
  ASSERT_TRUE(formgen::SaveMultiPageTiff(Raw(pages), folder + "scan.tif"));
  ASSERT_EQ(Split("scan.tif").outcome, SplitOutcome::Split);
  // Replaces the earlier page 2 file with different content under the same name.
  std::ofstream(folder + "scan-p002.tif") << "another page waiting";

  const DocumentSplit again = Split("scan.tif");
  ASSERT_EQ(again.outcome, SplitOutcome::Split);
  // Page 1 reuses its own name, while page 2 takes the free name with "-2" added.
  EXPECT_EQ(again.pages, (std::vector<std::string>{"scan-p001.tif", "scan-p002-2.tif"}));
  std::ifstream kept(folder + "scan-p002.tif");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "another page waiting");
  const FiBitmap loaded(FreeImage_Load(FIF_TIFF, (folder + "scan-p002-2.tif").c_str(), 0));
  ASSERT_TRUE(loaded);
  // The new file holds page 2, its block in columns 40 to 80.
  EXPECT_EQ(InkColumns(loaded.get()), std::make_pair(40, 80));
}

// The suffix names which decoder a failing case ran in.
INSTANTIATE_TEST_SUITE_P(Decoders, DocumentSplitting, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "InTheDecoderProcess" : "InThisProcess";
                         });

}  // namespace
}  // namespace markwise
