/*
 * Checks that the profile text ProfileXml writes for a generated form reads back through
 * ReadProfileText with the same values. The bubble names carry an ampersand and a double quote,
 * and the image path carries an ampersand, so these characters must survive both the writing and
 * the reading.
 */
#include "formgen/truth_profile.h"

#include <gtest/gtest.h>

#include "engine/formats/profile_file.h"

namespace markwise::formgen {
namespace {

// Two bubbles at 200 dpi; the third number of each bubble, 9.4 and 9.6, becomes the profile's R.
GroundTruth TwoBubbles() {
  GroundTruth truth;
  truth.dpi = 200;
  truth.bubbles = {{"Q1&A", 120, 340, 9.4, 0}, {"Q1\"B", 150, 340, 9.6, 1}};
  return truth;
}

TEST(ProfileXml, ReadsBackAsTheProfileOfTheBlankForm) {
  // The final true passed to ProfileXml shows up as Active, and the single dpi fills both DPI_X
  // and DPI_Y.
  const Expected<Profile> profile =
      ReadProfileText(ProfileXml(TwoBubbles(), "Exam", "/forms/exam & co.tif", true), "Exam");
  ASSERT_TRUE(profile.ok()) << profile.error();
  EXPECT_TRUE(profile->Active);
  EXPECT_EQ(profile->DPI_X, 200);
  EXPECT_EQ(profile->DPI_Y, 200);
  EXPECT_EQ(profile->Count, 2);
  ASSERT_EQ(profile->Verariz.size(), 2u);
  EXPECT_EQ(profile->Verariz[0].Name, "Q1&A");
  EXPECT_EQ(profile->Verariz[0].L, 120);
  EXPECT_EQ(profile->Verariz[0].T, 340);
  // R holds whole pixels: 9.4 reads back as 9 and 9.6 as 10, so the radius is rounded rather than
  // cut off.
  EXPECT_EQ(profile->Verariz[0].R, 9);
  EXPECT_EQ(profile->Verariz[1].Name, "Q1\"B");
  EXPECT_EQ(profile->Verariz[1].R, 10);
}

TEST(ProfileXml, AnInactiveProfileSaysSo) {
  // An empty image path is accepted, and false comes back as an inactive profile.
  const Expected<Profile> profile = ReadProfileText(ProfileXml(TwoBubbles(), "E", "", false), "E");
  ASSERT_TRUE(profile.ok()) << profile.error();
  EXPECT_FALSE(profile->Active);
}

}  // namespace
}  // namespace markwise::formgen
