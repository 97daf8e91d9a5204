// markwise-cli process and read given what an operator's folders may really
// hold: a ProcessOut that is read-only or full, damaged images, and page names
// with blanks, quotes, accents and leading dashes. Every run says why a page
// stayed or was refused, ends normally, and loses no page and no result.
#include <errno.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "cli/cli_child.h"
#include "cli/cli_work_folder.h"
#include "engine/formats/form_result.h"
#include "engine/jpeg_bytes.h"
#include "engine/storage/atomic_file.h"
#include "engine/storage/folder_listing.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;
using clitest::Child;
using clitest::FilesIn;
using clitest::ReadText;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class CliFaults : public clitest::CliWorkFolder {
 protected:
  void SetUp() override {
    CliWorkFolder::SetUp();
    // The profile has to be in Profiles before any process run, or the run stops at once with "No
    // Profiles to match images against!", as the last test shows.
    ASSERT_EQ(Formgen({"profile", "--layout", "1", "--dpi", "150", "--out",
                       (work / "Profiles" / "survey.bsp").string()}),
              0)
        << err;
    // One generated page is kept in memory as `page`. AddPage writes those same bytes under any
    // name, so a test can compare a page's bytes after a run with what was put in.
    ASSERT_EQ(Formgen({"batch", "--layout", "1", "--dpi", "150", "--pages", "1", "--ext", "tif",
                       "--out-dir", (root / "made").string()}),
              0)
        << err;
    page = ReadText(root / "made" / "page0001.tif");
  }
  void TearDown() override {
    // This must come before the base TearDown, which removes the whole scratch folder. MNT_DETACH
    // unmounts lazily, so a busy mount does not stop the cleanup.
    if (mounted) ::umount2(processOut().c_str(), MNT_DETACH);
    CliWorkFolder::TearDown();
  }

  int Process() { return Run({"process", "--workdir", work.string()}); }

  fs::path processIn() const { return work / "ProcessIn"; }
  fs::path processOut() const { return work / "ProcessOut"; }
  void AddPage(const std::string& name) {
    std::ofstream(processIn() / name, std::ios::binary) << page;
  }

  // A small memory file system over ProcessOut; false when this user may not
  // mount one.
  bool MountProcessOut(unsigned long flags, const std::string& options) {
    // Mounting needs privilege. On failure errno is left as set, and SKIP_UNLESS_MOUNTED prints
    // it. MS_RDONLY gives a read-only ProcessOut, and the size option caps how much it can hold.
    if (::mount("tmpfs", processOut().c_str(), "tmpfs", flags, options.c_str()) != 0) {
      return false;
    }
    mounted = true;
    return true;
  }

  // The result of `name` in ProcessOut, read as the review reads it.
  std::string ResultImage(const std::string& name) {
    pugi::xml_document document;
    // On a missing or unparsable result this records a non-fatal failure and returns an empty
    // name, so the caller's comparison fails too instead of dereferencing a bad root.
    const auto root = LoadResultDocument((processOut() / ResultFileName(name)).string(), document);
    EXPECT_TRUE(root.ok()) << root.error();
    return root ? root->attribute("Image").value() : "";
  }

  std::vector<std::string> HiddenIn(const fs::path& folder) {
    std::vector<std::string> hidden;
    for (const std::string& name : FilesIn(folder)) {
      // A run's temporary files start with a dot, so any dot-named entry left in a folder after a
      // run is a scrap.
      if (name.starts_with('.')) hidden.push_back(name);
    }
    return hidden;
  }

  std::string page;
  bool mounted = false;
};

// This is a bare if with no braces, so the macro must stand as a whole statement. The test is
// skipped before any run, and the message shows errno from the failed mount.
#define SKIP_UNLESS_MOUNTED(call) \
  if (!(call))                    \
  GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "); needs root"

TEST_F(CliFaults, AReadOnlyProcessOutKeepsEveryPageInProcessIn) {
  for (const char* name : {"a.tif", "b.tif", "c.tif"}) AddPage(name);
  SKIP_UNLESS_MOUNTED(MountProcessOut(MS_RDONLY, "size=256k"));

  EXPECT_EQ(Process(), 0) << err;

  EXPECT_THAT(FilesIn(processIn()), ElementsAre("a.tif", "b.tif", "c.tif"));
  EXPECT_EQ(ReadText(processIn() / "b.tif"), page);
  // Neither a page nor a result got into the read-only ProcessOut, so every page had to stay where
  // it was.
  EXPECT_THAT(FilesIn(processOut()), IsEmpty());
  EXPECT_THAT(err, AllOf(HasSubstr("Image [b.tif] result not written: "),
                         HasSubstr("Read-only file system"),
                         HasSubstr("Image [b.tif] left in ProcessIn to be read again"),
                         HasSubstr("Processed 3 Files, ")));

  // Writable again, the next run takes them all.
  ASSERT_EQ(::umount2(processOut().c_str(), 0), 0);
  // The unmount above is not lazy, so it fails if the mount is busy. Clearing the flag keeps
  // TearDown from unmounting a second time.
  mounted = false;
  ASSERT_EQ(Process(), 0) << err;
  EXPECT_THAT(FilesIn(processIn()), IsEmpty());
  for (const char* name : {"a.tif", "b.tif", "c.tif"}) EXPECT_EQ(ResultImage(name), name);
}

TEST_F(CliFaults, AFullProcessOutKeepsEveryPageInProcessInAndLeavesNoScraps) {
  for (const char* name : {"a.tif", "b.tif", "c.tif"}) AddPage(name);
  SKIP_UNLESS_MOUNTED(MountProcessOut(0, "size=64k"));
  {
    // The stream is scoped so it is closed before the run. The loop stops at the first write that
    // fails, which leaves the 64k file system with no room for a page or a result.
    std::ofstream filler(processOut() / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }

  EXPECT_EQ(Process(), 0) << err;

  EXPECT_THAT(FilesIn(processIn()), ElementsAre("a.tif", "b.tif", "c.tif"));
  EXPECT_EQ(ReadText(processIn() / "a.tif"), page);
  // Only the filler is there: nothing half-written from a failed page or result survives.
  EXPECT_THAT(FilesIn(processOut()), ElementsAre("filler"));
  EXPECT_THAT(err, AllOf(HasSubstr("Image [a.tif] result not written: "),
                         HasSubstr("No space left on device"),
                         HasSubstr("Image [a.tif] left in ProcessIn to be read again"),
                         HasSubstr("Processed 3 Files, ")));

  // With room again the pages are copied over to the other file system.
  fs::remove(processOut() / "filler");
  ASSERT_EQ(Process(), 0) << err;
  EXPECT_THAT(FilesIn(processIn()), IsEmpty());
  for (const char* name : {"a.tif", "b.tif", "c.tif"}) {
    EXPECT_EQ(ResultImage(name), name);
    EXPECT_EQ(ReadText(processOut() / name), page);
  }
  EXPECT_THAT(HiddenIn(processOut()), IsEmpty());
}

// ---- Damaged images ---------------------------------------------------------------------

struct DamagedFile {
  std::string name;
  std::string bytes;
};

// Every damaged file is moved on to ProcessOut with its bytes unchanged but gets no result, so
// ProcessIn ends empty and nothing is read again.
TEST_F(CliFaults, DamagedImagesAreRefusedMovedOnAndNamed) {
  std::vector<DamagedFile> files;
  for (const char* ext : {"tif", "png", "jpg", "gif", "pcx", "bmp"}) {
    files.push_back({std::string("empty.") + ext, ""});
  }
  for (const char* ext : {"tif", "png", "gif", "bmp"}) {
    const fs::path whole = root / (std::string("whole.") + ext);
    ASSERT_EQ(Tool(MARKWISE_FORMGEN, {"filled", "--layout", "1", "--dpi", "150", "--fill-random",
                                      "0.3", "--out", whole.string()}),
              0)
        << err;
    const std::string bytes = ReadText(whole);
    // Each half file keeps the first half of a valid image of that format, rounded down, so it has
    // a real header and a cut-off body.
    files.push_back({std::string("half.") + ext, bytes.substr(0, bytes.size() / 2)});
  }
  files.push_back({"huge.jpg", JpegClaiming(60000, 60000)});
  for (const DamagedFile& file : files) {
    std::ofstream(processIn() / file.name, std::ios::binary) << file.bytes;
  }
  AddPage("good.tif");

  EXPECT_EQ(Process(), 0) << err;

  EXPECT_THAT(FilesIn(processIn()), IsEmpty());
  for (const DamagedFile& file : files) {
    EXPECT_THAT(err, HasSubstr(file.name + ": Image not in bitmap format"));
    EXPECT_EQ(ReadText(processOut() / file.name), file.bytes) << file.name;
    EXPECT_FALSE(fs::exists(processOut() / ResultFileName(file.name))) << file.name;
  }
  EXPECT_EQ(ResultImage("good.tif"), "good.tif");
  // There are six empty files, four half files and one jpg, so eleven damaged pages plus good.tif
  // make "Processed 12 Files, ".
  EXPECT_THAT(err, HasSubstr("Processed " + std::to_string(files.size() + 1) + " Files, "));

  for (const char* name : {"empty.png", "huge.jpg"}) {
    // Reading one damaged page on its own exits with status 1. It names the reason and prints
    // nothing on stdout.
    EXPECT_EQ(Run({"read", "--workdir", work.string(), (processOut() / name).string()}), 1);
    EXPECT_THAT(err, HasSubstr("Image not in bitmap format"));
    EXPECT_THAT(err, HasSubstr("the page could not be loaded"));
    EXPECT_EQ(out, "");
  }
}

// ---- Names ------------------------------------------------------------------------------

// "1.tif" beside "scan\\1.tif": a backslash is no folder separator, so the
// two keep results of their own.
const std::vector<std::string> kOddNames = {"two words.tif",
                                            "quote\"d.tif",
                                            "it's.tif",
                                            "\xC3\xBCnic\xC3\xB8"
                                            "de.tif",
                                            "R&D <1>.tif",
                                            "-n.tif",
                                            "--help.tif",
                                            "-- .tif",
                                            "scan\\1.tif",
                                            "1.tif"};

TEST_F(CliFaults, PagesWithOddNamesAreProcessedUnderTheirOwnNames) {
  // The two adjacent literals on one entry join into a single name, so kOddNames holds ten names,
  // and that is where "Processed 10 Files" comes from.
  for (const std::string& name : kOddNames) AddPage(name);

  ASSERT_EQ(Process(), 0) << err;

  EXPECT_THAT(FilesIn(processIn()), IsEmpty());
  for (const std::string& name : kOddNames) {
    // Each page is moved to ProcessOut under its exact name, and its result must name it
    // unchanged, quotes, ampersand and angle brackets included.
    EXPECT_TRUE(fs::exists(processOut() / name)) << name;
    EXPECT_EQ(ResultImage(name), name);
  }
  EXPECT_THAT(err, HasSubstr("Processed 10 Files, "));
}

// A page is read by its name however it starts; after "--" even a name that
// looks like an option is a page.
TEST_F(CliFaults, ReadTakesAnyNameAsAPage) {
  for (const std::string& name : kOddNames) AddPage(name);
  for (const std::string& name : kOddNames) {
    // Because the run is in ProcessIn, each bare name resolves to the page there. The "--" lets
    // names such as "--help.tif" or "-- .tif" through as the page.
    std::vector<std::string> words = {"read", "--workdir", work.string(), "--", name};
    EXPECT_EQ(Run(words, processIn()), 0) << name << "\n" << err;
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(out.c_str())) << name << "\n" << out;
    EXPECT_EQ(std::string(document.first_child().attribute("Image").value()), name);
  }
  // Without "--", a name with one leading dash is still a page.
  EXPECT_EQ(Run({"read", "--workdir", work.string(), "-n.tif"}, processIn()), 0) << err;
  EXPECT_THAT(out, HasSubstr("Image=\"-n.tif\""));
  // Reading moves nothing: all ten pages are still in ProcessIn after every read.
  EXPECT_THAT(FilesIn(processIn()), ::testing::SizeIs(kOddNames.size()));
}

// A name with two leading dashes and no "--" before it is an unknown option,
// never the option it starts like.
TEST_F(CliFaults, ANameLikeAnOptionIsNeverTakenForIt) {
  AddPage("--help.tif");
  // Status 2 marks a mistake in the words typed. Here no usage text is printed, as it would be for
  // a real --help.
  EXPECT_EQ(Run({"read", "--workdir", work.string(), "--help.tif"}, processIn()), 2);
  EXPECT_THAT(err, HasSubstr("unknown option --help.tif"));
  EXPECT_THAT(out, Not(HasSubstr("Usage")));
  // process refuses any page, even one given after "--", and leaves the page where it was.
  EXPECT_EQ(Run({"process", "--workdir", work.string(), "--", "--help.tif"}), 2);
  EXPECT_THAT(err, HasSubstr("takes no PAGE"));
  EXPECT_THAT(FilesIn(processIn()), ElementsAre("--help.tif"));
}

// ---- Working folder ---------------------------------------------------------------------

TEST_F(CliFaults, AWorkingFolderThatCannotBeMadeIsSaidAndNothingRuns) {
  // Because a plain file stands where a folder must be made, creating the working folders under it
  // fails, and the run stops with status 1.
  std::ofstream(root / "plain-file") << "not a folder";
  const std::string inside = (root / "plain-file" / "work").string();
  EXPECT_EQ(Run({"process", "--workdir", inside}), 1);
  EXPECT_THAT(err, HasSubstr("cannot make the working folders in " + inside));
}

TEST_F(CliFaults, AMissingWorkingFolderIsMadeAfresh) {
  // This removes the profile along with the folders. The run still makes ProcessIn afresh before
  // it stops for want of a profile.
  fs::remove_all(work);
  EXPECT_EQ(Process(), 1);
  EXPECT_THAT(err, HasSubstr("No Profiles to match images against!"));
  EXPECT_TRUE(fs::is_directory(processIn()));
}

}  // namespace
}  // namespace markwise
