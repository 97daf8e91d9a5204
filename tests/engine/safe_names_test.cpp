/*
 * Tests SafeFileName, EscapedText and FreeNameIn. SafeFileName gives nullopt when a name can stay
 * as it is, and otherwise returns a copy with each offending byte turned into an underscore.
 * EscapedText writes those same bytes as backslash escapes for logs. Valid UTF-8 and a backslash
 * are kept, while control bytes, DEL, C1 controls and every byte of a malformed UTF-8 sequence are
 * replaced one for one. FreeNameIn numbers a taken name from 2 upward before its extension.
 */
#include "engine/storage/safe_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "engine/scratch_folder.h"

namespace markwise {
namespace {

struct NameCase {
  std::string name;
  // Absent when the name needs no change.
  std::optional<std::string> safe;  // none: the name is kept
  // Equal to the name itself when nothing needs escaping.
  std::string escaped;
};

class SafeNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeNames, OddBytesBecomeUnderscoresInNamesAndEscapesInLogs) {
  const NameCase& c = GetParam();
  EXPECT_EQ(SafeFileName(c.name), c.safe);
  EXPECT_EQ(EscapedText(c.name), c.escaped);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SafeNames,
    ::testing::Values(NameCase{"scan 01.tif", std::nullopt, "scan 01.tif"},
                      NameCase{"Ärger-ß-日本.tif", std::nullopt, "Ärger-ß-日本.tif"},
                      NameCase{"scan\\1.tif", std::nullopt, "scan\\1.tif"},
                      // A CR LF would start a forged, time-stamped log line.
                      NameCase{"a\r\n08:00:00 AM forged.tif", "a__08:00:00 AM forged.tif",
                               "a\\r\\n08:00:00 AM forged.tif"},
                      NameCase{"\x1b]0;title\x07.tif", "_]0;title_.tif", "\\x1b]0;title\\x07.tif"},
                      NameCase{"tab\there.tif", "tab_here.tif", "tab\\there.tif"},
                      // Latin-1 bytes, a lone continuation byte, a cut sequence, an overlong
                      // slash and a surrogate are not UTF-8.
                      NameCase{"caf\xe9.tif", "caf_.tif", "caf\\xe9.tif"},
                      NameCase{"\x80x.tif", "_x.tif", "\\x80x.tif"},
                      NameCase{"end\xe6\x97", "end__", "end\\xe6\\x97"},
                      NameCase{"\xc0\xaf.tif", "__.tif", "\\xc0\\xaf.tif"},
                      NameCase{"\xed\xa0\x80.tif", "___.tif", "\\xed\\xa0\\x80.tif"},
                      // C1 controls are controls too.
                      NameCase{"c1\xc2\x9b.tif", "c1__.tif", "c1\\xc2\\x9b.tif"},
                      NameCase{"del\x7f.tif", "del_.tif", "del\\x7f.tif"}));

TEST(FreeNameTest, TakenNamesGetTheFirstFreeNumber) {
  ScratchFolder folder;
  // FreeNameIn takes the folder as a prefix ending in a separator.
  const std::string in = folder.path().string() + "/";
  EXPECT_EQ(FreeNameIn(in, "scan0001.tif"), "scan0001.tif");
  std::ofstream(folder.File("scan0001.tif")) << "x";
  std::ofstream(folder.File("scan0001-2.tif")) << "x";
  // Both scan0001.tif and scan0001-2.tif exist, so the first free number is 3.
  EXPECT_EQ(FreeNameIn(in, "scan0001.tif"), "scan0001-3.tif");
  std::ofstream(folder.File("README")) << "x";
  // With no extension, the number goes at the end of the name.
  EXPECT_EQ(FreeNameIn(in, "README"), "README-2");
}

}  // namespace
}  // namespace markwise
