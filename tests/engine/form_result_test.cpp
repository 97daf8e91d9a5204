/*
 * Tests that result documents are written and read back exactly: FormResultOf builds a result from
 * a profile, a match and the read marks, and FormatFormResult or WriteFormResult turn it into XML
 * text. LoadResultDocument then parses and checks a file into a document the caller owns,
 * returning its root or an error that names the path. MarkStates and MarkShifts read that root
 * into tables keyed by mark name without regard to case. Each fixture test gets its own scratch
 * folder, and parameterised suites list files that must be refused with their reason and odd files
 * that must still be read.
 */
#include "engine/formats/form_result.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "drawn_page.h"
#include "scratch_folder.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own, so files written by one test are never seen by
// another.
class ResultFolder : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }
  // Binary mode keeps the text byte for byte. The temporary stream is closed at the end of the
  // statement, so the file is complete before its path is returned.
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(PathOf(name), std::ios::binary) << text;
    return PathOf(name);
  }
  // Reads the whole file through its buffer, byte for byte, so exact-text comparisons see no
  // line-ending translation.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // A parameterised test's name holds a '/', so a folder named after the test
  // would leave its parent behind; a scratch folder has a name of its own.
  ScratchFolder scratch_;
  // Members are built in declaration order, so scratch_ must stay declared above this line or
  // path() would be called on an unbuilt object.
  const fs::path folder_ = scratch_.path();
};

// Page a.tif read against the three-bubble profile Exam with confidence 91.
FormResult ExamResult() {
  // Three bubbles of radius 12 in one row, 40 apart.
  const Profile profile = drawn::MakeProfile(
      "Exam", {drawn::Bubble("Q1A", 100, 100, 12), drawn::Bubble("Q1B", 140, 100, 12),
               drawn::Bubble("Q1C", 180, 100, 12)});
  ProfileMatch match;
  match.confidence = 91;
  std::vector<ReadMark> marks(3);
  // Each mark is a name, a shift and whether it is checked; only Q1A is checked.
  marks[0] = {"Q1A", {3, -2}, true};
  marks[1] = {"Q1B", {0, 0}, false};
  marks[2] = {"Q1C", {-1, 0}, false};
  // The page is given with its full path, but kExamText expects only its base name in Image.
  return FormResultOf(profile, "/scans/in/a.tif", match, marks);
}

// The exact bytes expected: no XML declaration, no whitespace, attributes in this order, and Count
// taken from the profile's three bubbles.
constexpr const char* kExamText =
    "<Markwise Profile=\"Exam\" Image=\"a.tif\" Reviewed=\"0\" Confidence=\"91\">"
    "<OMRs Count=\"3\">"
    "<OMR Name=\"Q1A\" Shift=\"3,-2\" Checked=\"1\"/>"
    "<OMR Name=\"Q1B\" Shift=\"0,0\" Checked=\"0\"/>"
    "<OMR Name=\"Q1C\" Shift=\"-1,0\" Checked=\"0\"/>"
    "</OMRs></Markwise>";

TEST_F(ResultFolder, WritesTheResultDocumentExactly) {
  const std::string path = PathOf("a.xml");
  ASSERT_TRUE(WriteFormResult(path, ExamResult()));
  EXPECT_EQ(Read(path), kExamText);
}

TEST_F(ResultFolder, ReadsBackWhatItWrote) {
  const std::string path = PathOf("a.xml");
  ASSERT_TRUE(WriteFormResult(path, ExamResult()));
  pugi::xml_document document;
  // The returned root points into document, so document must outlive every use of root.
  const auto root = LoadResultDocument(path, document);
  ASSERT_TRUE(root) << root.error();
  EXPECT_STREQ(root->attribute("Profile").value(), "Exam");
  EXPECT_STREQ(root->attribute("Confidence").value(), "91");
  const MarkStateTable states = MarkStates(*root);
  EXPECT_EQ(states.at("Q1A"), "1");
  EXPECT_EQ(states.at("Q1C"), "0");
  const MarkShiftTable shifts = MarkShifts(*root);
  // The lower-case lookup "q1c" still finds Q1C, because shift keys ignore case.
  EXPECT_EQ(shifts.at("Q1A"), (Shift{3, -2}));
  EXPECT_EQ(shifts.at("q1c"), (Shift{-1, 0}));
}

TEST_F(ResultFolder, ALaterPageOfTheSameBaseNameReplacesTheResult) {
  FormResult result = ExamResult();
  // Both pages map to a.xml, so the second write below replaces the first instead of adding a
  // file.
  ASSERT_EQ(ResultFileName("a.tif"), ResultFileName("a.jpg"));
  const std::string path = PathOf(ResultFileName("a.tif"));
  ASSERT_TRUE(WriteFormResult(path, result));
  result.image = "a.jpg";
  result.marks.pop_back();
  ASSERT_TRUE(WriteFormResult(path, result));
  const std::string text = Read(path);
  EXPECT_NE(text.find("Image=\"a.jpg\""), std::string::npos);
  EXPECT_EQ(text.find("Q1C"), std::string::npos);
  // Exactly one file remains, so no second result file is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

// FormResultOf leaves reviewed false; the formatter writes Reviewed="1" only because the flag is
// set by hand here.
TEST_F(ResultFolder, ARecognisedPageIsNeverMarkedReviewed) {
  FormResult result = ExamResult();
  EXPECT_FALSE(result.reviewed);
  result.reviewed = true;
  EXPECT_NE(FormatFormResult(result).find("Reviewed=\"1\""), std::string::npos);
}

TEST_F(ResultFolder, NamesWithReservedCharactersRoundTrip) {
  FormResult result = ExamResult();
  // Ampersand, double quotes, angle brackets, an apostrophe and an accented letter as UTF-8 bytes.
  const std::string odd = "A&B \"quoted\" <x> 'y' \xC3\xA9";
  result.marks[1].Name = odd;
  result.profile = "R&D \"2024\"";
  const std::string path = PathOf("odd.xml");
  ASSERT_TRUE(WriteFormResult(path, result));
  const std::string text = Read(path);
  // Inside double-quoted attributes only &, " and < are escaped; > and ' are written as they are.
  EXPECT_NE(text.find("Name=\"A&amp;B &quot;quoted&quot; &lt;x> 'y' \xC3\xA9\""), std::string::npos)
      << text;
  pugi::xml_document document;
  const auto root = LoadResultDocument(path, document);
  ASSERT_TRUE(root) << root.error();
  EXPECT_EQ(std::string(root->attribute("Profile").value()), result.profile);
  EXPECT_EQ(MarkStates(*root).count(odd), 1u);
}

TEST_F(ResultFolder, MarkStatesIgnoreCaseAndKeepTheFirstOfTwoEqualNames) {
  // q1 and Q1 differ only in case, so the table keeps the first one, checked with shift 1,1, and
  // drops the second.
  const std::string path = Write(
      "dup.xml",
      "<Markwise Profile=\"P\" Image=\"a.tif\" Reviewed=\"0\" Confidence=\"80\"><OMRs Count=\"3\">"
      "<OMR Name=\"q1\" Shift=\"1,1\" Checked=\"1\"/><OMR Name=\"Q1\" Shift=\"2,2\" Checked=\"0\"/>"
      "<OMR Name=\"Q2\" Shift=\"0,0\" Checked=\"0\"/></OMRs></Markwise>");
  pugi::xml_document document;
  const auto root = LoadResultDocument(path, document);
  ASSERT_TRUE(root) << root.error();
  const MarkStateTable states = MarkStates(*root);
  EXPECT_EQ(states.size(), 2u);
  EXPECT_EQ(states.at("Q1"), "1");
  EXPECT_EQ(states.at("q1"), "1");
  EXPECT_EQ(MarkShifts(*root).at("Q1"), (Shift{1, 1}));
  EXPECT_EQ(states.count("Q3"), 0u);
}

TEST_F(ResultFolder, AWriteIntoAMissingFolderFailsWithAReason) {
  // The missing subfolder is not created; the write fails and its message names the path.
  const Status status = WriteFormResult(PathOf("missing/a.xml"), ExamResult());
  EXPECT_FALSE(status);
  EXPECT_NE(status.error().find("missing"), std::string::npos) << status.error();
}

TEST_F(ResultFolder, AMissingFileIsRefused) {
  pugi::xml_document document;
  const auto root = LoadResultDocument(PathOf("none.xml"), document);
  ASSERT_FALSE(root);
  EXPECT_NE(root.error().find("cannot be read"), std::string::npos) << root.error();
}

// A huge (here sparse) file in ProcessOut is refused from its size, before a
// byte is read; a link is refused without being followed.
TEST_F(ResultFolder, AHugeFileOrALinkIsRefusedUnread) {
  {
    // The inner scope closes the stream, so the file exists and is flushed before it is resized.
    std::ofstream huge(PathOf("huge.xml"));
    huge << "<FormResult";
  }
  // Grows the file to 3 GiB without writing data. The loader must refuse it by its size, as
  // reading it would take too long.
  std::filesystem::resize_file(PathOf("huge.xml"), std::uintmax_t{3} << 30);
  ASSERT_TRUE(WriteFormResult(PathOf("real.xml"), ExamResult()));
  // The link points at a valid result, so its refusal can come only from its being a link.
  std::filesystem::create_symlink(PathOf("real.xml"), PathOf("link.xml"));
  for (const char* name : {"huge.xml", "link.xml"}) {
    pugi::xml_document document;
    const auto root = LoadResultDocument(PathOf(name), document);
    ASSERT_FALSE(root) << name;
    // The first letter of the name picks which reason to expect.
    EXPECT_NE(root.error().find(name[0] == 'h' ? "too large" : "link"), std::string::npos)
        << root.error();
  }
}

struct BrokenCase {
  const char* name;
  const char* text;
  const char* reason;  // part of the message
};
// Combines the scratch-folder fixture with a parameter, so each broken case writes into its own
// folder.
class BrokenResultTest : public ResultFolder, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenResultTest, IsRefusedWithItsReason) {
  const std::string path = Write("broken.xml", GetParam().text);
  pugi::xml_document document;
  const auto root = LoadResultDocument(path, document);
  ASSERT_FALSE(root);
  EXPECT_NE(root.error().find(GetParam().reason), std::string::npos) << root.error();
  // Every refusal also names the file, so a user can find which result is bad.
  EXPECT_NE(root.error().find(path), std::string::npos) << root.error();
}

// A root carrying all four attributes, so each case below breaks one thing. Cases that test a
// missing attribute spell out their own root instead.
#define ROOT "<Markwise Profile=\"P\" Image=\"a.tif\" Reviewed=\"0\" Confidence=\"80\">"
// The last argument names each instance after its case, so case names must be unique and usable as
// test names.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenResultTest,
    ::testing::Values(
        BrokenCase{"Unclosed", ROOT "<OMRs Count=\"0\">", "not well-formed"},
        BrokenCase{"Empty", "", "not well-formed"},
        BrokenCase{"Text", "just text", "not well-formed"},
        BrokenCase{"OnlyComment", "<!-- nothing -->", "not well-formed"},
        BrokenCase{"NoImage", "<Markwise Profile=\"P\" Reviewed=\"0\"><OMRs/></Markwise>",
                   "no Image"},
        BrokenCase{"NoReviewed", "<Markwise Profile=\"P\" Image=\"a\"><OMRs/></Markwise>",
                   "no Reviewed"},
        BrokenCase{"NoOmrs", ROOT "</Markwise>", "no OMRs"},
        BrokenCase{"OmrsNotFirst", ROOT "<Other/><OMRs/></Markwise>", "no OMRs"},
        BrokenCase{"NoName", ROOT "<OMRs><OMR Shift=\"0,0\" Checked=\"1\"/></OMRs></Markwise>",
                   "mark 1 has no Name"},
        BrokenCase{"NoChecked",
                   ROOT "<OMRs><OMR Name=\"a\" Shift=\"0,0\" Checked=\"1\"/>"
                        "<OMR Name=\"b\" Shift=\"0,0\"/></OMRs></Markwise>",
                   "mark 2 has no Checked"},
        // A page named like a result file: accepting the form would move
        // another form's result away from its page.
        BrokenCase{"ImageIsAResult",
                   "<Markwise Profile=\"P\" Image=\"scan01.XML\" Reviewed=\"0\"><OMRs/></Markwise>",
                   "names a result file"},
        BrokenCase{"ImageInAFolder",
                   "<Markwise Profile=\"P\" Image=\"../a.tif\" Reviewed=\"0\"><OMRs/></Markwise>",
                   "not a plain file name"},
        BrokenCase{"ReviewedWord",
                   "<Markwise Profile=\"P\" Image=\"a.tif\" Reviewed=\"yes\"><OMRs/></Markwise>",
                   "is not 1 or 0"},
        BrokenCase{"OneNumber",
                   ROOT "<OMRs><OMR Name=\"a\" Shift=\"3\" Checked=\"0\"/></OMRs></Markwise>",
                   "Shift \"3\""},
        BrokenCase{"Letters",
                   ROOT "<OMRs><OMR Name=\"a\" Shift=\"3,x\" Checked=\"0\"/></OMRs></Markwise>",
                   "two whole numbers"},
        BrokenCase{"ThreeNumbers",
                   ROOT "<OMRs><OMR Name=\"a\" Shift=\"3,-2,1\" Checked=\"0\"/></OMRs></Markwise>",
                   "two whole numbers"},
        BrokenCase{"Blank",
                   ROOT "<OMRs><OMR Name=\"a\" Shift=\"3, -2\" Checked=\"0\"/></OMRs></Markwise>",
                   "two whole numbers"},
        BrokenCase{"Fraction",
                   ROOT "<OMRs><OMR Name=\"a\" Shift=\"1.5,0\" Checked=\"0\"/></OMRs></Markwise>",
                   "two whole numbers"},
        BrokenCase{"TooLarge",
                   ROOT "<OMRs><OMR Name=\"a\" Shift=\"70000,0\" Checked=\"0\"/></OMRs></Markwise>",
                   "two whole numbers"},
        BrokenCase{"CheckedWord",
                   ROOT "<OMRs><OMR Name=\"a\" Shift=\"0,0\" Checked=\"yes\"/></OMRs></Markwise>",
                   "instead of 1 or 0"}),
    [](const ::testing::TestParamInfo<BrokenCase>& test) { return std::string(test.param.name); });
#undef ROOT

// A form read again with another profile is saved without shifts: every
// reader takes it, with the marks drawn unshifted.
TEST_F(ResultFolder, MarksWithoutAShiftAreAccepted) {
  // Neither Confidence nor any Shift attribute is present, yet the file loads.
  const std::string path = Write("noshift.xml",
                                 "<Markwise Profile=\"P\" Image=\"a.tif\" Reviewed=\"1\"><OMRs>"
                                 "<OMR Name=\"a\" Checked=\"1\"/></OMRs></Markwise>");
  pugi::xml_document document;
  const auto root = LoadResultDocument(path, document);
  ASSERT_TRUE(root) << root.error();
  EXPECT_EQ(MarkStates(*root).size(), 1u);
  // A mark without Shift is left out of the shift table instead of being given 0,0.
  EXPECT_TRUE(MarkShifts(*root).empty());
}

TEST_F(ResultFolder, ACountOtherThanTheMarksIsAccepted) {
  // Readers go by the OMR elements; Count only repeats the profile's number.
  const std::string path = Write(
      "count.xml",
      "<Markwise Profile=\"P\" Image=\"a.tif\" Reviewed=\"1\" Confidence=\"80\"><OMRs Count=\"7\">"
      "<OMR Name=\"a\" Shift=\"-1,0\" Checked=\"1\"/></OMRs></Markwise>");
  pugi::xml_document document;
  const auto root = LoadResultDocument(path, document);
  ASSERT_TRUE(root) << root.error();
  EXPECT_EQ(MarkStates(*root).size(), 1u);
}

// What readers do not rely on does not stop a file from being read: the
// marks are the OMR elements, whatever else OMRs holds or Count says.
struct OddResultCase {
  // Used as the instance name, so it must be unique.
  const char* name;
  const char* omrs;  // the OMRs element
  // How many entries both tables must hold.
  std::size_t marks;
};
class OddButReadableResult : public ResultFolder,
                             public ::testing::WithParamInterface<OddResultCase> {};

TEST_P(OddButReadableResult, IsReadByItsMarks) {
  // Confidence has eleven digits, beyond a 32-bit integer, and the file must still load, since
  // readers do not rely on it.
  const std::string path =
      Write("odd.xml", std::string("<Markwise Profile=\"P\" Image=\"a.tif\" Reviewed=\"0\" "
                                   "Confidence=\"99999999999\">") +
                           GetParam().omrs + "</Markwise>");
  pugi::xml_document document;
  const auto root = LoadResultDocument(path, document);
  ASSERT_TRUE(root) << root.error();
  EXPECT_EQ(MarkStates(*root).size(), GetParam().marks);
  // Every mark in these cases has a shift, so both tables have the same size.
  EXPECT_EQ(MarkShifts(*root).size(), GetParam().marks);
}

// Builds an unshifted, checked mark named n, which must be given as a string literal.
#define MARK(n) "<OMR Name=\"" n "\" Shift=\"0,0\" Checked=\"1\"/>"
// The marks are the child elements of OMRs whatever their name. Comments, text, processing
// instructions and CDATA are not marks, even CDATA that looks like an OMR element.
INSTANTIATE_TEST_SUITE_P(
    Files, OddButReadableResult,
    ::testing::Values(
        OddResultCase{"CountAWord", "<OMRs Count=\"many\">" MARK("a") "</OMRs>", 1},
        OddResultCase{"CountHuge", "<OMRs Count=\"99999999999999999999\">" MARK("a") "</OMRs>", 1},
        OddResultCase{"NoCount", "<OMRs>" MARK("a") MARK("b") "</OMRs>", 2},
        OddResultCase{"Comments",
                      "<OMRs Count=\"2\"><!-- a -->" MARK("a") "<!-- b -->" MARK("b") "</OMRs>", 2},
        OddResultCase{"Text", "<OMRs Count=\"2\">text" MARK("a") "more" MARK("b") "</OMRs>", 2},
        OddResultCase{"ProcessingInstruction", "<OMRs Count=\"1\"><?note x?>" MARK("a") "</OMRs>",
                      1},
        OddResultCase{"CData", "<OMRs Count=\"1\"><![CDATA[<OMR/>]]>" MARK("a") "</OMRs>", 1},
        OddResultCase{"ReservedAndAccentedNames",
                      "<OMRs Count=\"3\">" MARK("&amp;&lt;&gt;") MARK("&quot;'")
                          MARK("\xC3\xA9\xE2\x82\xAC") "</OMRs>",
                      3},
        OddResultCase{"AnyElementName",
                      "<OMRs Count=\"1\"><Bubble Name=\"a\" Shift=\"0,0\" Checked=\"0\"/></OMRs>",
                      1}),
    [](const ::testing::TestParamInfo<OddResultCase>& test) {
      return std::string(test.param.name);
    });
#undef MARK

// Count comes from the profile's Count field (4 here), not from the one mark that was read.
TEST(FormResultOfTest, WritesTheProfileCountEvenWhenFewerBubblesWereRead) {
  Profile profile = drawn::MakeProfile("P", {drawn::Bubble("a", 10, 10, 5)});
  profile.Count = 4;
  ReadMark mark;
  mark.Name = "a";
  // A default match is enough here; only the count is checked.
  const FormResult result = FormResultOf(profile, "x.png", ProfileMatch{}, {mark});
  EXPECT_EQ(result.count, 4);
  EXPECT_NE(FormatFormResult(result).find("<OMRs Count=\"4\"><OMR Name=\"a\""), std::string::npos);
}

struct NameCase {
  const char* page;
  const char* image;
  const char* result;
};
class ResultFileNameTest : public ::testing::TestWithParam<NameCase> {};

// As the cases show, folders are cut only at the last '/', so backslashes stay part of the name.
// The last extension is then replaced by .xml, or .xml is appended when there is none:
// "/in/C:\\scans\\a.jpg" gives "C:\\scans\\a.jpg" and then "C:\\scans\\a.xml". ".tif" counts as
// having no extension, and a dot in a folder name is ignored.
TEST_P(ResultFileNameTest, UsesTheBaseNameOfThePage) {
  EXPECT_EQ(PageFileName(GetParam().page), GetParam().image);
  EXPECT_EQ(ResultFileName(GetParam().page), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ResultFileNameTest,
    ::testing::Values(NameCase{"scan017.tif", "scan017.tif", "scan017.xml"},
                      NameCase{"/work/ProcessIn/scan017.tif", "scan017.tif", "scan017.xml"},
                      NameCase{"scan\\1.tif", "scan\\1.tif", "scan\\1.xml"},
                      NameCase{"/in/C:\\scans\\a.jpg", "C:\\scans\\a.jpg", "C:\\scans\\a.xml"},
                      NameCase{"a.b.png", "a.b.png", "a.b.xml"},
                      NameCase{"README", "README", "README.xml"},
                      NameCase{"in/.tif", ".tif", ".tif.xml"},
                      NameCase{"dir.d/page", "page", "page.xml"}));

// A shift is two signed 16-bit numbers: both ends of that range are accepted, while an empty first
// number or a leading plus sign is refused.
TEST(ShiftTextTest, JoinsWithACommaAndKeepsTheSign) {
  EXPECT_EQ(ShiftText({3, -2}), "3,-2");
  EXPECT_EQ(ShiftText({-1, 0}), "-1,0");
  EXPECT_EQ(ParseShift("-32768,32767"), (Shift{-32768, 32767}));
  EXPECT_EQ(ParseShift(",1"), std::nullopt);
  EXPECT_EQ(ParseShift("+1,1"), std::nullopt);
}

// A page read turned says by how much, right after the confidence; a page
// read as stored has no Rotation, and a reader takes nothing else for one.
TEST(FormResultRotation, IsWrittenForATurnedPageOnlyAndReadBack) {
  // A default result, so Confidence is written as 0, just before Rotation.
  FormResult result;
  result.profile = "P";
  result.image = "a.tif";
  result.rotation = 270;
  const std::string turned = FormatFormResult(result);
  EXPECT_NE(turned.find("Confidence=\"0\" Rotation=\"270\">"), std::string::npos) << turned;
  result.rotation = 0;
  EXPECT_EQ(FormatFormResult(result).find("Rotation"), std::string::npos);

  pugi::xml_document document;
  // Parses the formatted text in memory, with no file involved.
  ASSERT_TRUE(document.load_string(turned.c_str()));
  EXPECT_TRUE(CheckResultDocument(document).ok());
  // The first child is the Markwise root element.
  EXPECT_EQ(ResultRotation(document.first_child()), 270);
  // Each of these values, including an empty one and one with a trailing blank, reads as 0, the
  // same as having no Rotation at all.
  for (const char* odd : {"45", "-90", "", "360", "90 "}) {
    document.first_child().attribute("Rotation").set_value(odd);
    EXPECT_EQ(ResultRotation(document.first_child()), 0) << odd;
  }
}

}  // namespace
}  // namespace markwise
