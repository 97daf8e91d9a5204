/*
 * Checks BoxText, which turns a log line into message box text. Names in square or angle brackets
 * come out in double quotes, and paths under the given working folder are cut to their last name,
 * with the folder itself shown by its own name. Paths outside the folder, and folders whose names
 * only start the same, are left as written.
 */
#include "engine/pipeline/box_text.h"

#include <gtest/gtest.h>

#include <string>

namespace markwise {
namespace {

// A log line and the box text it must become.
struct BoxCase {
  std::string text;
  std::string box;
};

class BoxTextOfLogLine : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxTextOfLogLine, ShowsShortNamesInQuotes) {
  // The folder is given with a trailing slash, yet "/srv/Mark wise." is still shortened, so the
  // folder without its slash matches too.
  EXPECT_EQ(BoxText(GetParam().text, "/srv/Mark wise/"), GetParam().box);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BoxTextOfLogLine,
    ::testing::Values(
        BoxCase{"Review: [a.xml] could not be saved.", "Review: \"a.xml\" could not be saved."},
        BoxCase{"the image <c 1.tif> is no longer in the folder </srv/Mark wise/ProcessOut/>.",
                "the image \"c 1.tif\" is no longer in the folder \"ProcessOut\"."},
        BoxCase{"Cannot move /srv/Mark wise/ProcessOut/a.tif: No such file or directory",
                "Cannot move a.tif: No such file or directory"},
        BoxCase{"A file named /srv/Mark wise/ProcessFinal/a.b.tif is already there.",
                "A file named a.b.tif is already there."},
        BoxCase{"Profile </srv/Mark wise/Profiles/Survey A.bsp> could not be saved",
                "Profile \"Survey A.bsp\" could not be saved"},
        BoxCase{"The working folder cannot be locked: /srv/Mark wise/.markwise.lock: Read-only",
                "The working folder cannot be locked: .markwise.lock: Read-only"},
        BoxCase{"It stays in /srv/Mark wise.", "It stays in Mark wise."},
        // Paths elsewhere, and folders only named alike, are left whole.
        BoxCase{"Cannot open /home/op/scan.tif: denied", "Cannot open /home/op/scan.tif: denied"},
        BoxCase{"Cannot open /srv/Mark wise2/a.tif: denied",
                "Cannot open /srv/Mark wise2/a.tif: denied"}));

TEST(BoxText, WithoutAFolderOnlyTheBracketsChange) {
  EXPECT_EQ(BoxText("Form [a.tif] was not accepted", ""), "Form \"a.tif\" was not accepted");
}

}  // namespace
}  // namespace markwise
