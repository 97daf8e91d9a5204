/*
 * Tests the profile format from end to end: formatting found and saved bubble lists, escaping
 * attribute text, reading profile text, refusing malformed text with a reason, surviving randomly
 * damaged text, and reading and writing profile files on disk. ProfileText, Bubble and WithBubble
 * build the XML that ReadProfileText is fed, and ReadOk turns a refusal into a test failure.
 * Malformed cases are checked against a fragment of the refusal message, so any rewording must
 * keep those fragments. Each file test gets a folder of its own under the temporary directory.
 */
#include "engine/formats/profile_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace markwise {
namespace {

namespace fs = std::filesystem;

// A readable profile with the given Active attribute text (none when null)
// and bubble elements.
std::string ProfileText(const char* active, const std::string& omrs) {
  // Image and both resolutions are attributes a profile needs; the malformed cases drop each of
  // them in turn.
  std::string text = R"(<Markwise Profile="Exam" Image="/forms/exam.tif" DPI_X="300" DPI_Y="200")";
  // An empty string still writes Active="", which is refused as not a number, whereas null leaves
  // the attribute out.
  if (active != nullptr) text += std::string(" Active=\"") + active + "\"";
  return text + ">" + omrs + "</Markwise>";
}

std::string Bubble(const std::string& attributes) {
  return "<OMR " + attributes + "/>";
}

// A refusal fails the calling test and reports the error and the text, then returns a default
// Profile so that later checks report on contents instead of stopping here.
Profile ReadOk(const std::string& text) {
  Expected<Profile> profile = ReadProfileText(text, "Exam");
  EXPECT_TRUE(profile.ok()) << profile.error() << "\n" << text;
  return profile.ok() ? *profile : Profile{};
}

TEST(FormatNewOmrsTest, WritesOneLinePerBubbleWithRowsFromTheTop) {
  // T counts rows from the top of a page of the given height, T = 1000 - 1 - y, so y = 859 gives
  // 140 and y = 0 gives 999. IDs follow the input order from 1, B is always 0, and each name is
  // Un-named- followed by the ID.
  const std::vector<DetectedBubble> found = {{312, 859, 14}, {40, 999, 12}, {7, 0, 9}};
  EXPECT_EQ(FormatNewOmrs(found, 1000),
            "<OMRs Count=\"3\">\r\n"
            "<OMR ID=\"1\" L=\"312\" T=\"140\" R=\"14\" B=\"0\" Name=\"Un-named-1\"/>\r\n"
            "<OMR ID=\"2\" L=\"40\" T=\"0\" R=\"12\" B=\"0\" Name=\"Un-named-2\"/>\r\n"
            "<OMR ID=\"3\" L=\"7\" T=\"999\" R=\"9\" B=\"0\" Name=\"Un-named-3\"/>\r\n"
            "</OMRs>\r\n");
}

TEST(FormatNewOmrsTest, NoBubblesGiveAnEmptyList) {
  // Even with nothing found, the list keeps its opening and closing lines.
  EXPECT_EQ(FormatNewOmrs({}, 500), "<OMRs Count=\"0\">\r\n</OMRs>\r\n");
}

TEST(FormatSavedOmrsTest, WritesLiveBubblesByTheirPlaceAfterALeadingLineEnd) {
  // Slot 0 is never written and each ID is the bubble's slot. Slot 2 is not in use, so Count is 2
  // and the IDs 1 and 3 appear with a gap. Names are escaped, and a negative L is written as it
  // is.
  std::vector<OmrBubble> bubbles(4);
  bubbles[1] = {.Name = "Q1", .L = 10, .T = 20, .R = 14};
  bubbles[2] = {.Name = "gone", .L = 1, .T = 2, .R = 3, .InUse = false};
  bubbles[3] = {.Name = "A&B", .L = -5, .T = 30, .R = 14, .B = 2};
  EXPECT_EQ(FormatSavedOmrs(bubbles),
            "\r\n<OMRs Count=\"2\">\r\n"
            "<OMR ID=\"1\" L=\"10\" T=\"20\" R=\"14\" B=\"0\" Name=\"Q1\"/>\r\n"
            "<OMR ID=\"3\" L=\"-5\" T=\"30\" R=\"14\" B=\"2\" Name=\"A&amp;B\"/>\r\n"
            "</OMRs>\r\n");
}

TEST(EscapeAttributeTest, EscapesReservedCharactersAndDropsOtherControls) {
  // The five reserved characters become named entities, and tab, line feed and carriage return
  // become numeric references. Other control bytes, such as 0x01 and 0x1f, vanish, and bytes above
  // ASCII pass through unchanged.
  EXPECT_EQ(EscapeAttribute("a&b<c>\"d'e\tf\ng\rh\x01i\x1fj é"),
            "a&amp;b&lt;c&gt;&quot;d&apos;e&#9;f&#10;g&#13;hij é");
}

TEST(ReadProfileTextTest, ReadsHeaderAndBubblesInDocumentOrder) {
  const Profile profile = ReadOk(ProfileText(
      "1", "<OMRs Count=\"2\">" + Bubble(R"(ID="1" L="312" T="140" R="14" B="0" Name="Q1A")") +
               Bubble(R"(ID="2" L="10" T="40" R="30" B="20" Name="Q1B")") + "</OMRs>"));
  // Both the name passed to ReadOk and the Profile attribute say Exam;
  // NameComesFromTheFileNameNotTheProfileAttribute shows that the attribute is not what fills
  // Name.
  EXPECT_EQ(profile.Name, "Exam");
  EXPECT_TRUE(profile.Active);
  EXPECT_EQ(profile.DPI_X, 300);
  EXPECT_EQ(profile.DPI_Y, 200);
  EXPECT_EQ(profile.Count, 2);
  ASSERT_EQ(profile.Verariz.size(), 2u);
  const OmrBubble& first = profile.Verariz[0];
  EXPECT_EQ(first.Name, "Q1A");
  EXPECT_EQ(first.L, 312);
  EXPECT_EQ(first.T, 140);
  EXPECT_EQ(first.R, 14);
  EXPECT_EQ(first.B, 0);
  EXPECT_TRUE(first.InUse);
  // Group, InUse and RingLength do not appear in the text; they are set on reading.
  EXPECT_EQ(first.Group, 0);
  EXPECT_EQ(first.RingLength, 88);
  EXPECT_EQ(profile.Verariz[1].Name, "Q1B");
  EXPECT_EQ(profile.Verariz[1].RingLength, 76);  // 2 * (30 - 10 + 40 - 20) - 4
}

struct ActiveCase {
  const char* text;  // null: no Active attribute
  bool active;
};

class ReadActiveTest : public ::testing::TestWithParam<ActiveCase> {};

// Active is read as a number and is true only when it equals 1. Surrounding blanks, a plus sign
// and 1.0 therefore count, while 2, 0.6 and -1 do not, and a missing attribute reads as false.
TEST_P(ReadActiveTest, ActiveOnlyForTheNumberOne) {
  const char* text = GetParam().text;
  EXPECT_EQ(ReadOk(ProfileText(text, "<OMRs Count=\"0\"/>")).Active, GetParam().active)
      << (text ? text : "(missing)");
}

INSTANTIATE_TEST_SUITE_P(Texts, ReadActiveTest,
                         ::testing::Values(ActiveCase{"1", true}, ActiveCase{"0", false},
                                           ActiveCase{nullptr, false}, ActiveCase{" 1 ", true},
                                           ActiveCase{"1.0", true}, ActiveCase{"+1", true},
                                           ActiveCase{"2", false}, ActiveCase{"0.6", false},
                                           ActiveCase{"-1", false}));

// Halves go to the even neighbour: 12.5 to 12, 13.5 to 14, -2.5 to -2 and 0.5 to 0.
TEST(ReadProfileTextTest, CoordinatesRoundHalfToEven) {
  const Profile profile = ReadOk(ProfileText(
      "1",
      "<OMRs Count=\"1\">" + Bubble(R"(ID="1" L="12.5" T="13.5" R="-2.5" B="0.5")") + "</OMRs>"));
  ASSERT_EQ(profile.Verariz.size(), 1u);
  EXPECT_EQ(profile.Verariz[0].L, 12);
  EXPECT_EQ(profile.Verariz[0].T, 14);
  EXPECT_EQ(profile.Verariz[0].R, -2);
  EXPECT_EQ(profile.Verariz[0].B, 0);
}

// Unlike ID, L, T, R and B, which the malformed cases require, Name may be left out.
TEST(ReadProfileTextTest, MissingNameReadsAsEmpty) {
  const Profile profile = ReadOk(ProfileText(
      "1", "<OMRs Count=\"1\">" + Bubble(R"(ID="1" L="1" T="2" R="14" B="0")") + "</OMRs>"));
  ASSERT_EQ(profile.Verariz.size(), 1u);
  EXPECT_EQ(profile.Verariz[0].Name, "");
}

TEST(ReadProfileTextTest, NoBubblesGiveAnEmptyList) {
  // Whitespace alone inside OMRs, a CRLF included, is not counted as text and is allowed.
  for (const char* omrs : {"<OMRs Count=\"0\"/>", "<OMRs Count=\"0\">\r\n</OMRs>"}) {
    const Profile profile = ReadOk(ProfileText("1", omrs));
    EXPECT_EQ(profile.Count, 0);
    EXPECT_TRUE(profile.Verariz.empty());
  }
}

TEST(ReadProfileTextTest, AnyLayoutAnyElementNameCommentsIgnored) {
  // Covers a comment before the root, attributes in another order and in single quotes, no Profile
  // attribute, an unrelated Notes element, a bubble element named Bubble, and one with an explicit
  // end tag.
  const std::string text =
      "<!-- made by hand -->\n<Markwise\n  Active='1'  DPI_Y=\"200\" DPI_X=\"300\" "
      "Image=\"x.tif\">\n  <Notes/>\n  <OMRs Count=\"2\">\n    <!-- first -->\n"
      "    <Bubble ID=\"1\" L=\"1\" T=\"2\" R=\"3\" B=\"0\" Name=\"a\"/>\n"
      "    <OMR ID=\"2\" L=\"4\" T=\"5\" R=\"6\" B=\"0\" Name=\"b\"></OMR>\n  </OMRs>\n"
      "</Markwise>\n";
  const Profile profile = ReadOk(text);
  EXPECT_TRUE(profile.Active);
  ASSERT_EQ(profile.Verariz.size(), 2u);
  EXPECT_EQ(profile.Verariz[0].Name, "a");
  EXPECT_EQ(profile.Verariz[1].L, 4);
}

// Hand-edited files are read as leniently as the XML library allows: a lone
// ampersand or less-than in a name is taken as written (and escaped when the
// profile is saved), a processing instruction is passed over like a comment.
TEST(ReadProfileTextTest, LenientTextIsReadAsWritten) {
  const Profile profile = ReadOk(ProfileText(
      "1", "<OMRs Count=\"2\"><?editor v2?>" +
               Bubble(R"(ID="1" L="1" T="2" R="3" B="0" Name="R&D")") + "<!-- x -->" +
               Bubble("ID=\"2\" L=\"1\" T=\"2\" R=\"3\" B=\"0\" Name=\"a<b \xC3\xA9\"") +
               "</OMRs>"));
  ASSERT_EQ(profile.Verariz.size(), 2u);
  EXPECT_EQ(profile.Verariz[0].Name, "R&D");
  EXPECT_EQ(profile.Verariz[1].Name, "a<b \xC3\xA9");
  // Slot 0 is passed empty because FormatSavedOmrs skips it and numbers the rest by their slot.
  EXPECT_EQ(FormatSavedOmrs({OmrBubble{}, profile.Verariz[0], profile.Verariz[1]}),
            "\r\n<OMRs Count=\"2\">\r\n"
            "<OMR ID=\"1\" L=\"1\" T=\"2\" R=\"3\" B=\"0\" Name=\"R&amp;D\"/>\r\n"
            "<OMR ID=\"2\" L=\"1\" T=\"2\" R=\"3\" B=\"0\" Name=\"a&lt;b \xC3\xA9\"/>\r\n"
            "</OMRs>\r\n");
}

// Named and numeric references are decoded on reading, the reverse of EscapeAttribute.
TEST(ReadProfileTextTest, EscapedCharactersReadBack) {
  const Profile profile = ReadOk(ProfileText(
      "1",
      "<OMRs Count=\"1\">" +
          Bubble(R"(ID="1" L="1" T="2" R="3" B="0" Name="a&amp;b&lt;c&gt;&quot;d&apos;e&#9;f")") +
          "</OMRs>"));
  ASSERT_EQ(profile.Verariz.size(), 1u);
  EXPECT_EQ(profile.Verariz[0].Name, "a&b<c>\"d'e\tf");
}

// Recognition takes Count as the number of bubbles; a smaller Count only
// limits what it looks at, so it is kept as stored.
TEST(ReadProfileTextTest, CountBelowTheListIsKeptAsStored) {
  const std::string bubble = Bubble(R"(ID="1" L="1" T="2" R="3" B="0")");
  // The three bubbles share ID 1, and repeated IDs are accepted.
  const Profile profile =
      ReadOk(ProfileText("1", "<OMRs Count=\"1\">" + bubble + bubble + bubble + "</OMRs>"));
  EXPECT_EQ(profile.Count, 1);
  EXPECT_EQ(profile.Verariz.size(), 3u);
}

TEST(ReadProfileTextTest, ResolutionIsThirtyTwoBits) {
  // Both ends of the 32-bit range are accepted, and an empty Image with no Active attribute also
  // passes.
  const Profile profile = ReadOk(R"(<Markwise Image="" DPI_X="2147483647" DPI_Y="-2147483648">)"
                                 R"(<OMRs Count="0"/></Markwise>)");
  EXPECT_EQ(profile.DPI_X, 2147483647);
  // Written as -2147483647 - 1 so the expected value is an int; the literal 2147483648 on its own
  // does not fit an int.
  EXPECT_EQ(profile.DPI_Y, -2147483647 - 1);
}

struct MalformedCase {
  const char* what;
  std::string text;
  const char* reason;  // a part of the reason given
};

// Gives Google Test the case's short description to print, instead of the bytes of the whole
// struct.
void PrintTo(const MalformedCase& c, std::ostream* os) {
  *os << c.what;
}

class MalformedProfileTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedProfileTest, IsRefusedWithAReason) {
  const Expected<Profile> profile = ReadProfileText(GetParam().text, "Bad");
  ASSERT_FALSE(profile.ok()) << GetParam().text;
  // Only a fragment of the message is matched, so the rest of the wording may change.
  EXPECT_NE(profile.error().find(GetParam().reason), std::string::npos)
      << "reason given: " << profile.error();
}

std::string WithBubble(const std::string& attributes, const char* count = "1") {
  // Count defaults to 1, which matches the single bubble, so only the attribute under test is
  // wrong.
  return ProfileText(
      "1", std::string("<OMRs Count=\"") + count + "\">" + Bubble(attributes) + "</OMRs>");
}

// Has every required attribute but no Name, which is optional.
const char* const kGoodBubble = R"(ID="1" L="1" T="2" R="3" B="0")";

// Taken together, these cases require the following. Empty or text-only input has no root, and
// structural errors are not well-formed. Messages number bubbles from 1 in document order. ID, L,
// T, R, B and Count must fit 16 bits after rounding half to even, so 32767.5 fails by rounding to
// 32768. Exponents are read as numbers, but hexadecimal and double signs are not. DPI must fit 32
// bits, and Count may neither be negative nor exceed the bubbles listed.
INSTANTIATE_TEST_SUITE_P(
    Files, MalformedProfileTest,
    ::testing::Values(
        MalformedCase{"empty", "", "no root element"},
        MalformedCase{"blanks", "  \r\n ", "no root element"},
        MalformedCase{"plain text", "hello", "no root element"},
        MalformedCase{"unclosed", "<Markwise Image=\"x\">", "not well-formed"},
        MalformedCase{"cut short", "<Markwise Image=\"x", "not well-formed"},
        MalformedCase{"mismatched", "<Markwise></OMRs>", "not well-formed"},
        MalformedCase{"unquoted", "<Markwise Image=x/>", "not well-formed"},
        MalformedCase{"two roots", ProfileText("1", "<OMRs Count=\"0\"/>") + "<Markwise/>",
                      "more than one root"},
        MalformedCase{
            "repeated attribute",
            R"(<Markwise Image="a" Image="b" DPI_X="1" DPI_Y="1"><OMRs Count="0"/></Markwise>)",
            "repeats the attribute Image"},
        MalformedCase{"no Image", R"(<Markwise DPI_X="1" DPI_Y="1"><OMRs Count="0"/></Markwise>)",
                      "no Image"},
        MalformedCase{"no DPI_X", R"(<Markwise Image="a" DPI_Y="1"><OMRs Count="0"/></Markwise>)",
                      "no DPI_X"},
        MalformedCase{"no DPI_Y", R"(<Markwise Image="a" DPI_X="1"><OMRs Count="0"/></Markwise>)",
                      "no DPI_Y"},
        MalformedCase{"no OMRs", ProfileText("1", ""), "no OMRs"},
        MalformedCase{"OMRs not a child", ProfileText("1", "<X><OMRs Count=\"0\"/></X>"),
                      "no OMRs"},
        MalformedCase{"no Count", ProfileText("1", "<OMRs/>"), "OMRs has no Count"},
        MalformedCase{"no ID", WithBubble(R"(L="1" T="2" R="3" B="0")"), "OMR 1 has no ID"},
        MalformedCase{"no L", WithBubble(R"(ID="1" T="2" R="3" B="0")"), "OMR 1 has no L"},
        MalformedCase{"no T", WithBubble(R"(ID="1" L="1" R="3" B="0")"), "OMR 1 has no T"},
        MalformedCase{"no R", WithBubble(R"(ID="1" L="1" T="2" B="0")"), "OMR 1 has no R"},
        MalformedCase{"no B", WithBubble(R"(ID="1" L="1" T="2" R="3")"), "OMR 1 has no B"},
        MalformedCase{"word", WithBubble(R"(ID="1" L="abc" T="2" R="3" B="0")"),
                      "L \"abc\" of OMR 1 is not a number"},
        MalformedCase{"trailing letters", WithBubble(R"(ID="1" L="12px" T="2" R="3" B="0")"),
                      "is not a number"},
        MalformedCase{"empty number", WithBubble(R"(ID="1" L="1" T="" R="3" B="0")"),
                      "is not a number"},
        MalformedCase{"bare exponent", WithBubble(R"(ID="1" L="1" T="2" R="1e" B="0")"),
                      "is not a number"},
        MalformedCase{"hexadecimal", WithBubble(R"(ID="1" L="1" T="2" R="3" B="0x1")"),
                      "is not a number"},
        MalformedCase{"two signs", WithBubble(R"(ID="+-1" L="1" T="2" R="3" B="0")"),
                      "is not a number"},
        MalformedCase{"L above 16 bits", WithBubble(R"(ID="1" L="32768" T="2" R="3" B="0")"),
                      "out of range"},
        MalformedCase{"T below 16 bits", WithBubble(R"(ID="1" L="1" T="-32769" R="3" B="0")"),
                      "out of range"},
        MalformedCase{"R rounds out of 16 bits",
                      WithBubble(R"(ID="1" L="1" T="2" R="32767.5" B="0")"), "out of range"},
        MalformedCase{"huge exponent", WithBubble(R"(ID="1" L="1" T="2" R="3" B="1e999")"),
                      "out of range"},
        MalformedCase{"ID above 16 bits", WithBubble(R"(ID="40000" L="1" T="2" R="3" B="0")"),
                      "ID \"40000\" of OMR 1 is out of range"},
        MalformedCase{"Count above 16 bits", WithBubble(kGoodBubble, "40000"), "out of range"},
        MalformedCase{"Count not a number", WithBubble(kGoodBubble, "one"), "is not a number"},
        MalformedCase{
            "DPI above 32 bits",
            R"(<Markwise Image="a" DPI_X="2147483648" DPI_Y="1"><OMRs Count="0"/></Markwise>)",
            "DPI_X \"2147483648\" of the profile is out of range"},
        MalformedCase{
            "DPI not a number",
            R"(<Markwise Image="a" DPI_X="300" DPI_Y="high"><OMRs Count="0"/></Markwise>)",
            "DPI_Y \"high\" of the profile is not a number"},
        MalformedCase{"Active a word", ProfileText("yes", "<OMRs Count=\"0\"/>"),
                      "Active \"yes\" of the profile is not a number"},
        MalformedCase{"Active empty", ProfileText("", "<OMRs Count=\"0\"/>"), "is not a number"},
        MalformedCase{"text in OMRs", ProfileText("1", "<OMRs Count=\"0\">hello</OMRs>"),
                      "OMRs holds text"},
        MalformedCase{"CDATA in OMRs", ProfileText("1", "<OMRs Count=\"0\"><![CDATA[ ]]></OMRs>"),
                      "OMRs holds text"},
        MalformedCase{"text between bubbles",
                      ProfileText("1", "<OMRs Count=\"2\">" + Bubble(kGoodBubble) + "x" +
                                           Bubble(kGoodBubble) + "</OMRs>"),
                      "OMRs holds text"},
        MalformedCase{"huge coordinate",
                      WithBubble(R"(ID="1" L="99999999999999999999999" T="2" R="3" B="0")"),
                      "out of range"},
        MalformedCase{"Count hugely above the list", WithBubble(kGoodBubble, "32767"),
                      "Count 32767 is more than the 1 bubbles listed"},
        MalformedCase{"Count above the list", WithBubble(kGoodBubble, "2"),
                      "Count 2 is more than the 1 bubbles listed"},
        MalformedCase{"Count negative", WithBubble(kGoodBubble, "-1"), "Count -1 is negative"},
        MalformedCase{"bad second bubble",
                      ProfileText("1", "<OMRs Count=\"2\">" + Bubble(kGoodBubble) +
                                           Bubble(R"(ID="2" L="1" T="2" R="3")") + "</OMRs>"),
                      "OMR 2 has no B"},
        MalformedCase{"repeated bubble attribute",
                      WithBubble(R"(ID="1" L="1" L="2" T="2" R="3" B="0")"),
                      "OMR 1 repeats the attribute L"}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) {
      std::string name;
      // Parameter names may hold only letters, digits and underscores, so every other character of
      // the description becomes an underscore; "no DPI_X", for example, gives no_DPI_X.
      for (const char c : std::string(info.param.what)) name += std::isalnum(c) ? c : '_';
      return name;
    });

// Cuts and byte changes of a good file must never crash the reader, and
// whatever it accepts must keep Count within the list.
TEST(ReadProfileTextTest, DamagedFilesNeverBreakTheReader) {
  // The good file holds an escaped name and two bubbles, so damage can land on references, numbers
  // or structure.
  const std::string good = ProfileText(
      "1", "<OMRs Count=\"2\">" + Bubble(R"(ID="1" L="312" T="140" R="14" B="0" Name="Q&amp;1")") +
               Bubble(R"(ID="2" L="10" T="40" R="30" B="20")") + "</OMRs>");
  // A fixed seed makes every round repeat exactly on each run.
  std::mt19937 random(20240611);
  // Holds markup characters, number characters, attribute names, line ends, a control byte and a
  // 0xff byte, so edits tend to produce nearly valid text.
  const std::string alphabet = "<>/=\"'&;!-[]? 019.eE+-OMRsCountIDLTRBName\r\n\t\x01\xff";
  auto check = [](const std::string& text) {
    const Expected<Profile> profile = ReadProfileText(text, "x");
    if (profile.ok()) {
      // An accepted file must keep Count between 0 and the number of bubbles read.
      EXPECT_GE(profile->Count, 0) << text;
      EXPECT_LE(static_cast<std::size_t>(profile->Count), profile->Verariz.size()) << text;
    }
  };
  // Tries every prefix of the file, from the empty string to the whole text.
  for (std::size_t cut = 0; cut <= good.size(); ++cut) check(good.substr(0, cut));
  for (int round = 0; round < 3000; ++round) {
    std::string text = good;
    // Each round applies one to four edits, each replacing, inserting or deleting one byte at a
    // random position.
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i) {
      const std::size_t at = random() % text.size();
      const char c = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0:
          text[at] = c;
          break;
        case 1:
          text.insert(at, 1, c);
          break;
        default:
          text.erase(at, 1);
      }
      // Keeps text non-empty so the next random() % text.size() never divides by zero.
      if (text.empty()) text = "<";
    }
    check(text);
  }
}

class ProfileFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep concurrent runs and different tests from sharing a
    // folder, and leftovers from an earlier run are removed first.
    folder_ = fs::temp_directory_path() /
              ("markwise-profile-file-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Write(const std::string& fileName, const std::string& text) {
    const fs::path path = folder_ / fileName;
    // Binary mode writes the bytes exactly, with no line-end translation.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  fs::path folder_;
};

TEST_F(ProfileFileTest, NameComesFromTheFileNameNotTheProfileAttribute) {
  // Only the last extension is removed, so Survey.2024.Bsp reads as Survey.2024, and the Profile
  // attribute Other is ignored.
  const std::string path =
      Write("Survey.2024.Bsp", R"(<Markwise Profile="Other" Image="a" DPI_X="1" DPI_Y="1">)"
                               R"(<OMRs Count="0"/></Markwise>)");
  const Expected<Profile> profile = ReadProfileFile(path);
  ASSERT_TRUE(profile.ok()) << profile.error();
  EXPECT_EQ(profile->Name, "Survey.2024");
}

TEST_F(ProfileFileTest, UnreadableFilesAreRefused) {
  const Expected<Profile> missing = ReadProfileFile((folder_ / "none.bsp").string());
  ASSERT_FALSE(missing.ok());
  // A missing file and a directory both give the same message.
  EXPECT_EQ(missing.error(), "the file cannot be opened");
  fs::create_directory(folder_ / "folder.bsp");
  const Expected<Profile> folder = ReadProfileFile((folder_ / "folder.bsp").string());
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), "the file cannot be opened");
  const std::string huge = Write("huge.bsp", "<Markwise>");
  // One byte past 64 MiB is refused as too large, with the size message rather than a parse error.
  fs::resize_file(huge, (64u << 20) + 1);  // sparse: nothing is really written
  const Expected<Profile> tooLarge = ReadProfileFile(huge);
  ASSERT_FALSE(tooLarge.ok());
  EXPECT_EQ(tooLarge.error(), "the file is too large for a profile");
  const Expected<Profile> bad = ReadProfileFile(Write("bad.bsp", "<Markwise Image="));
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().find("not well-formed"), std::string::npos) << bad.error();
}

TEST_F(ProfileFileTest, WritesTheDocumentWithoutDeclarationOrIndentation) {
  // pugi is pugixml. The document parsed by ParseProfileXml is written back without an XML
  // declaration, with the whitespace between elements gone, the empty OMRs collapsed to a
  // self-closing tag, and the ampersand still escaped.
  pugi::xml_document document;
  ASSERT_TRUE(ParseProfileXml("<Markwise Image=\"a&amp;b\">\r\n  <OMRs Count=\"0\">\r\n"
                              "  </OMRs>\r\n</Markwise>",
                              document)
                  .ok());
  const std::string path = (folder_ / "p.bsp").string();
  ASSERT_TRUE(WriteProfileDocument(document, path).ok());
  std::ifstream in(path, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, "<Markwise Image=\"a&amp;b\"><OMRs Count=\"0\"/></Markwise>");
}

}  // namespace
}  // namespace markwise
