#include "engine/storage/durable_group.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <pugixml.hpp>

#include "engine/formats/form_result.h"
#include "engine/formats/profile_file.h"
#include "engine/pipeline/process_run_grouping.h"
#include "engine/storage/atomic_file.h"
#include "engine/storage/folder_listing.h"
#include "engine/storage/work_folders.h"
#include "formgen/form_generator.h"
#include "formgen/truth_profile.h"
#include "scratch_folder.h"

namespace markwise {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Time = std::chrono::steady_clock::time_point;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// What a file holds, or "-" when there is none (or a folder).
std::string HeldBy(const std::string& path) {
  return fs::is_regular_file(path) ? ReadBytes(path) : "-";
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string FileName(const std::string& path) {
  return fs::path(path).filename().string();
}

// The folder of a path that ends in a separator, as the group names it.
std::string Bare(const std::string& folder) {
  return fs::path(folder).parent_path().string();
}

// Flushes for real, notes each flush with what `look` sees at that moment,
// and fails those that `fail` picks.
class WatchingFlusher final : public FileFlusher {
 public:
  struct Flushed {
    std::string path;
    std::string holds;  // a file's content; empty for a folder
    std::string seen;
  };

  bool Flush(int fd, const std::string& path) override {
    flushes.push_back({path, fs::is_regular_file(path) ? ReadBytes(path) : "", look ? look() : ""});
    if (fail && fail(path)) {
      errno = EIO;
      return false;
    }
    return FileFlusher::Flush(fd, path);
  }
  bool FlushFileSystem(int fd, const std::string& path) override {
    flushes.push_back({kFileSystem, "", look ? look() : ""});
    if (fail && fail(kFileSystem)) {
      errno = EIO;
      return false;
    }
    return FileFlusher::FlushFileSystem(fd, path);
  }
  bool OneFlushServes(int) override { return oneServes; }

  static constexpr const char* kFileSystem = "(the file system)";
  bool oneServes = false;  // each file is flushed on its own unless told
  std::function<std::string()> look;
  std::function<bool(const std::string& path)> fail;
  std::vector<Flushed> flushes;
};

class DurableGroupTest : public ::testing::Test {
 protected:
  FlushGrouping Grouping() {
    FlushGrouping grouping;
    grouping.flusher = &flusher;
    grouping.now = [this] { return now; };
    return grouping;
  }

  ScratchFolder scratch;
  const std::string out = scratch.Folder("out");
  WatchingFlusher flusher;
  Time now{};
};

TEST_F(DurableGroupTest, EachFileIsFlushedBeforeItTakesItsPlaceAndTheFolderOnceAfterAll) {
  WriteBytes(out + "a.xml", "old a");
  flusher.look = [this] { return HeldBy(out + "a.xml") + "|" + HeldBy(out + "b.xml"); };
  DurableGroup group(Grouping());
  ASSERT_EQ(*group.Write(out + "a.xml", "new a"), 0u);
  ASSERT_EQ(*group.Write(out + "b.xml", "new b"), 1u);

  // Until the flush the targets are as they were; what is written meanwhile
  // is hidden, and the leftover sweep would take it.
  EXPECT_EQ(HeldBy(out + "a.xml"), "old a");
  EXPECT_EQ(HeldBy(out + "b.xml"), "-");
  EXPECT_THAT(ListNormalFiles(out), ElementsAre("a.xml"));
  for (const std::string& name : NamesIn(out)) {
    if (name != "a.xml") EXPECT_TRUE(IsAtomicTempName(name)) << name;
  }

  const std::vector<Status> statuses = group.Flush();

  ASSERT_EQ(statuses.size(), 2u);
  EXPECT_TRUE(statuses[0] && statuses[1]) << statuses[0].error() << statuses[1].error();
  ASSERT_EQ(flusher.flushes.size(), 3u);
  EXPECT_TRUE(IsAtomicTempName(FileName(flusher.flushes[0].path)));
  EXPECT_EQ(flusher.flushes[0].holds, "new a");
  EXPECT_THAT(flusher.flushes[0].seen, StartsWith("old a|"));
  EXPECT_TRUE(IsAtomicTempName(FileName(flusher.flushes[1].path)));
  EXPECT_EQ(flusher.flushes[1].holds, "new b");
  EXPECT_THAT(flusher.flushes[1].seen, ::testing::EndsWith("|-"));
  EXPECT_EQ(flusher.flushes[2].path, Bare(out));
  EXPECT_EQ(flusher.flushes[2].seen, "new a|new b");
  EXPECT_THAT(NamesIn(out), ElementsAre("a.xml", "b.xml"));
}

// Where it serves, one flush of the file system makes every file of the
// group durable before any takes its place; a file alone is flushed on its
// own.
TEST_F(DurableGroupTest, WhereItServesOneFlushOfTheFileSystemServesTheGroup) {
  WriteBytes(out + "a.xml", "old a");
  flusher.look = [this] { return HeldBy(out + "a.xml") + "|" + HeldBy(out + "b.xml"); };
  flusher.oneServes = true;
  DurableGroup group(Grouping());
  ASSERT_TRUE(group.Write(out + "a.xml", "new a").ok());
  ASSERT_TRUE(group.Write(out + "b.xml", "new b").ok());

  const std::vector<Status> statuses = group.Flush();

  ASSERT_EQ(statuses.size(), 2u);
  EXPECT_TRUE(statuses[0] && statuses[1]) << statuses[0].error() << statuses[1].error();
  ASSERT_EQ(flusher.flushes.size(), 2u);
  EXPECT_EQ(flusher.flushes[0].path, WatchingFlusher::kFileSystem);
  EXPECT_EQ(flusher.flushes[0].seen, "old a|-");
  EXPECT_EQ(flusher.flushes[1].path, Bare(out));
  EXPECT_EQ(flusher.flushes[1].seen, "new a|new b");
  EXPECT_THAT(NamesIn(out), ElementsAre("a.xml", "b.xml"));

  flusher.flushes.clear();
  ASSERT_TRUE(group.Write(out + "a.xml", "newer a").ok());
  ASSERT_TRUE(group.Flush().front());
  ASSERT_EQ(flusher.flushes.size(), 2u);
  EXPECT_TRUE(IsAtomicTempName(FileName(flusher.flushes[0].path)));
  EXPECT_EQ(flusher.flushes[1].path, Bare(out));
}

// A file system that is not a local disk's (here the kernel's own) has
// each file flushed on its own: a flush of the whole may not reach where a
// network or user-space file system keeps its files.
TEST_F(DurableGroupTest, OnlyALocalDisksFileSystemIsFlushedWhole) {
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  FileFlusher system;
  EXPECT_FALSE(system.OneFlushServes(fd));
  ::close(fd);
}

// A failed flush of the file system fails every file of the group: none
// takes its place, and nothing temporary is left.
TEST_F(DurableGroupTest, AFailedFlushOfTheFileSystemKeepsEveryTarget) {
  WriteBytes(out + "a.xml", "old a");
  flusher.oneServes = true;
  flusher.fail = [](const std::string& path) { return path == WatchingFlusher::kFileSystem; };
  DurableGroup group(Grouping());
  ASSERT_TRUE(group.Write(out + "a.xml", "new a").ok());
  ASSERT_TRUE(group.Write(out + "b.xml", "new b").ok());

  const std::vector<Status> statuses = group.Flush();

  ASSERT_EQ(statuses.size(), 2u);
  EXPECT_THAT(statuses[0].error(), StartsWith("Cannot flush " + out + "a.xml: "));
  EXPECT_THAT(statuses[1].error(), StartsWith("Cannot flush " + out + "b.xml: "));
  EXPECT_THAT(NamesIn(out), ElementsAre("a.xml"));
  EXPECT_EQ(HeldBy(out + "a.xml"), "old a");
}

TEST_F(DurableGroupTest, AGroupWithoutFilesFlushesNothing) {
  DurableGroup group(Grouping());
  group.Join();
  EXPECT_THAT(group.Flush(), IsEmpty());
  EXPECT_THAT(flusher.flushes, IsEmpty());
  EXPECT_EQ(group.Members(), 0u);
}

struct FailureCase {
  const char* name;
  bool bInTheWay;  // a folder named b.xml
  std::function<bool(const std::string& path, const std::string& out)> fail;
  const char* aError;  // what a's status says, "" when it is fine
  const char* bError;
  const char* aHolds;  // after the flush
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class DurableGroupFailure : public DurableGroupTest,
                            public ::testing::WithParamInterface<FailureCase> {};

// A file that did not reach the disk is reported and never replaces its
// target; nothing temporary is left behind.
TEST_P(DurableGroupFailure, ReportsEachFileAndLeavesNoTemporaryFile) {
  const FailureCase& c = GetParam();
  WriteBytes(out + "a.xml", "old a");
  if (c.bInTheWay) fs::create_directory(out + "b.xml");
  flusher.fail = [&](const std::string& path) { return c.fail(path, out); };
  DurableGroup group(Grouping());
  ASSERT_TRUE(group.Write(out + "a.xml", "new a").ok());
  ASSERT_TRUE(group.Write(out + "b.xml", "new b").ok());

  const std::vector<Status> statuses = group.Flush();

  ASSERT_EQ(statuses.size(), 2u);
  const auto expect = [](const Status& status, std::string_view error) {
    if (error.empty()) {
      EXPECT_TRUE(status.ok()) << status.error();
    } else {
      EXPECT_THAT(status.error(), StartsWith(std::string(error)));
    }
  };
  expect(statuses[0], c.aError);
  expect(statuses[1], c.bError);
  EXPECT_EQ(HeldBy(out + "a.xml"), c.aHolds);
  for (const std::string& name : NamesIn(out)) EXPECT_FALSE(IsAtomicTempName(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DurableGroupFailure,
    ::testing::Values(FailureCase{"AFileFlush", false,
                                  [](const std::string& path, const std::string&) {
                                    return HeldBy(path) == "new a";
                                  },
                                  "Cannot flush ", "", "old a"},
                      // The files are in place, whole, but not known to be on the disk.
                      FailureCase{"TheFolderFlush", false,
                                  [](const std::string& path, const std::string& out) {
                                    return path == Bare(out);
                                  },
                                  "Cannot flush ", "Cannot flush ", "new a"},
                      FailureCase{"ATargetInTheWay", true,
                                  [](const std::string&, const std::string&) { return false; }, "",
                                  "Cannot replace ", "new a"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DurableGroupTest, TheTemporaryFilesOfAGroupNotFlushedGoWithIt) {
  {
    DurableGroup group(Grouping());
    ASSERT_TRUE(group.Write(out + "a.xml", "new a").ok());
  }
  EXPECT_THAT(NamesIn(out), IsEmpty());
  EXPECT_THAT(flusher.flushes, IsEmpty());
}

struct DueCase {
  std::vector<int> joinedAt;  // milliseconds
  int lookAt;
  bool due;
};

// 32 members, or 250 ms from the first.
TEST_F(DurableGroupTest, IsDueAfterItsMembersOrItsWait) {
  std::vector<int> full(32, 0), oneShort(31, 0);
  const DueCase cases[] = {
      {{}, 1000, false},      {{0}, 0, false},       {{0}, 249, false},    {{0}, 250, true},
      {{0, 200}, 249, false}, {{0, 200}, 250, true}, {oneShort, 0, false}, {full, 0, true},
  };
  for (const DueCase& c : cases) {
    DurableGroup group(Grouping());
    for (const int at : c.joinedAt) {
      now = Time{} + milliseconds(at);
      group.Join();
    }
    now = Time{} + milliseconds(c.lookAt);
    EXPECT_EQ(group.Due(), c.due) << c.joinedAt.size() << " members, at " << c.lookAt << " ms";
  }
}

TEST_F(DurableGroupTest, TheWaitStartsAgainWithTheFirstMemberAfterAFlush) {
  DurableGroup group(Grouping());
  group.Join();
  now += milliseconds(300);
  ASSERT_TRUE(group.Due());
  group.Flush();
  EXPECT_FALSE(group.Due());
  group.Join();
  EXPECT_FALSE(group.Due());
  now += milliseconds(250);
  EXPECT_TRUE(group.Due());
}

// Within one file system a move is a rename that waits for no flush.
TEST_F(DurableGroupTest, MovesWithinAFileSystemRenameAndFlushNothing) {
  const std::string in = scratch.Folder("in");
  WriteBytes(in + "page1.tif", "page 1");
  WriteBytes(out + "page1.tif", "an older page 1");
  fs::create_directory(in + "folder.tif");
  DurableGroup group(Grouping());

  const std::vector<Status> moved = group.Move({{in + "page1.tif", out + "page1.tif"},
                                                {in + "folder.tif", out + "folder.tif"},
                                                {in + "gone.tif", out + "gone.tif"}});

  ASSERT_EQ(moved.size(), 3u);
  EXPECT_TRUE(moved[0].ok()) << moved[0].error();
  EXPECT_EQ(moved[1].error(), in + "folder.tif is a folder, not a file.");
  EXPECT_THAT(moved[2].error(), StartsWith("Cannot move " + in + "gone.tif"));
  EXPECT_EQ(HeldBy(out + "page1.tif"), "page 1");
  EXPECT_THAT(NamesIn(in), ElementsAre("folder.tif"));
  EXPECT_THAT(flusher.flushes, IsEmpty());
}

// A folder on another file system than the scratch folder's, removed with
// its contents at the end; empty when there is none.
class OtherFileSystemFolder {
 public:
  explicit OtherFileSystemFolder(const fs::path& than) {
    struct stat here {
    }, there{};
    if (::stat(than.c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0) return;
    if (here.st_dev == there.st_dev) return;
    std::string pattern = "/dev/shm/markwise-test-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern + "/";
  }
  OtherFileSystemFolder(const OtherFileSystemFolder&) = delete;
  OtherFileSystemFolder& operator=(const OtherFileSystemFolder&) = delete;
  ~OtherFileSystemFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class CrossFileSystemMove : public DurableGroupTest, public ::testing::WithParamInterface<bool> {};

// Each copy is flushed; the target folder is flushed once, while every
// original is still there; only then do the originals go. When that flush
// fails, the copies go instead.
TEST_P(CrossFileSystemMove, FlushesTheCopiesAndTheirFolderOnceBeforeTheOriginalsGo) {
  const bool folderFlushFails = GetParam();
  const OtherFileSystemFolder other(scratch.path());
  if (other.path().empty()) GTEST_SKIP() << "no second file system at /dev/shm";
  const std::string in = scratch.Folder("in");
  const std::string to = other.path();
  WriteBytes(in + "page1.tif", "page 1");
  WriteBytes(in + "page2.tif", "page 2");
  WriteBytes(to + "page1.tif", "an older page 1");
  flusher.look = [&] {
    return HeldBy(in + "page1.tif") + "|" + HeldBy(in + "page2.tif") + "|" +
           HeldBy(to + "page1.tif") + "|" + HeldBy(to + "page2.tif");
  };
  flusher.fail = [&](const std::string& path) { return folderFlushFails && path == Bare(to); };
  DurableGroup group(Grouping());

  const std::vector<Status> moved =
      group.Move({{in + "page1.tif", to + "page1.tif"}, {in + "page2.tif", to + "page2.tif"}});

  ASSERT_EQ(moved.size(), 2u);
  std::vector<std::string> paths;
  for (const auto& flush : flusher.flushes) paths.push_back(flush.path);
  ASSERT_GE(paths.size(), 3u);
  EXPECT_TRUE(IsAtomicTempName(FileName(paths[0])) && IsAtomicTempName(FileName(paths[1])));
  EXPECT_EQ(paths[2], Bare(to));
  EXPECT_EQ(flusher.flushes[2].seen, "page 1|page 2|page 1|page 2");
  if (folderFlushFails) {
    EXPECT_THAT(moved[0].error(), StartsWith("Cannot flush " + Bare(to)));
    EXPECT_THAT(moved[1].error(), StartsWith("Cannot flush " + Bare(to)));
    EXPECT_EQ(paths.size(), 3u);
    EXPECT_THAT(NamesIn(in), ElementsAre("page1.tif", "page2.tif"));
    EXPECT_THAT(NamesIn(to), IsEmpty());
  } else {
    EXPECT_TRUE(moved[0] && moved[1]) << moved[0].error() << moved[1].error();
    EXPECT_THAT(paths, ElementsAre(paths[0], paths[1], Bare(to), Bare(in)));
    EXPECT_THAT(NamesIn(in), IsEmpty());
    EXPECT_THAT(NamesIn(to), ElementsAre("page1.tif", "page2.tif"));
    EXPECT_EQ(HeldBy(to + "page1.tif"), "page 1");
  }
}

INSTANTIATE_TEST_SUITE_P(TargetFolderFlush, CrossFileSystemMove, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Fails" : "Succeeds"; });

// --- The process run's groups ---

constexpr int kDpi = 150;  // small pages keep the runs short; still read right
constexpr int kSurvey = 1;

// A filled-in survey page as a Group 4 TIFF, drawn once.
const std::string& SurveyPage() {
  static const std::string tiff = [] {
    namespace fg = formgen;
    fg::RenderOptions options;
    options.dpi = kDpi;
    options.filled = fg::RandomFills(fg::StandardLayout(kSurvey).bubbles.size(), 0.3, 5);
    const fg::Page page = fg::RenderForm(fg::StandardLayout(kSurvey), options);
    const ScratchFolder folder;
    const std::string path = folder.File("page.tif");
    EXPECT_TRUE(fg::SavePage(page.bitmap.get(), path));
    return ReadBytes(path);
  }();
  return tiff;
}

struct LogLines final : LogSink {
  void Write(std::string_view message, bool) override { lines.emplace_back(message); }
  std::vector<std::string> lines;
};

// Notes what the run tells and, as each page starts, how many pages are in
// ProcessOut and how many log lines there are; moves the clock on after
// every page.
class WatchingObserver final : public RunObserver {
 public:
  WatchingObserver(const WorkFolders& folders, const LogLines& log, Time& now)
      : folders_(folders), log_(log), now_(now) {}

  void PageStarted(const std::string&, int, int) override {
    ++started;
    if (onStart) onStart();
    movedAtStart.push_back(PagesInProcessOut());
    linesAtStart.push_back(static_cast<int>(log_.lines.size()));
  }
  void ResultWritten(const std::string& path, const FormResult& result) override {
    written.push_back(FileName(path));
    // Only once it is in place.
    EXPECT_EQ(HeldBy(path), FormatFormResult(result)) << path;
  }
  void PageLeft(const std::string& page, const std::string& why) override {
    left.push_back(page + ": " + why);
  }
  void Progress(int, int) override { now_ += perPage; }
  bool StopRequested() override {
    return stopAfter >= 0 && static_cast<int>(movedAtStart.size()) >= stopAfter;
  }

  // Results may be in place before their pages: a group is flushed while
  // the next pages are read.
  int PagesInProcessOut() const {
    const std::vector<std::string> names = ListNormalFiles(folders_.ProcessOut);
    return static_cast<int>(std::count_if(names.begin(), names.end(), [](const std::string& name) {
      return !name.ends_with(".xml");
    }));
  }

  milliseconds perPage{0};
  int stopAfter = -1;
  std::atomic<int> started{0};  // read while a group is flushed
  std::function<void()> onStart;
  std::vector<int> movedAtStart, linesAtStart;
  std::vector<std::string> written, left;

 private:
  const WorkFolders& folders_;
  const LogLines& log_;
  Time& now_;
};

class GroupedRun : public DurableGroupTest {
 protected:
  GroupedRun() {
    EXPECT_TRUE(MakeWorkFolders(scratch.path().string()).ok());
    namespace fg = formgen;
    fg::RenderOptions blank;
    blank.dpi = kDpi;
    const std::string profile = folders.Profiles + "survey.bsp";
    WriteBytes(profile, fg::ProfileXml(fg::RenderForm(fg::StandardLayout(kSurvey), blank).truth,
                                       "survey", "", true));
    Expected<Profile> read = ReadProfileFile(profile);
    EXPECT_TRUE(read.ok()) << read.error();
    if (read) profiles.profiles.push_back(std::move(*read));
    profiles.ProfileCount = profiles.ActiveProfileCount = 1;
  }

  // page01.tif ... in ProcessIn; their names, in the order the run takes them.
  std::vector<std::string> AddPages(int count) {
    for (int n = 1; n <= count; ++n) {
      WriteBytes(folders.ProcessIn + (n < 10 ? "page0" : "page") + std::to_string(n) + ".tif",
                 SurveyPage());
    }
    return ListNormalFiles(folders.ProcessIn);
  }

  RunSummary Run(FlushGrouping grouping) { return Run(grouping, RunOptions{}); }
  RunSummary Run(const FlushGrouping& grouping, const RunOptions& options) {
    log.lines.clear();
    return ProcessRun(folders, profiles, options, grouping, log, observer);
  }

  // The lines a run logs of a page read and moved, as each page logged them
  // before pages were grouped.
  static std::vector<std::string> LinesOfMovedPage(const std::string& page,
                                                   const std::vector<std::string>& log) {
    std::vector<std::string> lines;
    for (const std::string& line : log) {
      if (line.find(page) != std::string::npos) lines.push_back(line);
    }
    return lines;
  }

  const WorkFolders folders = WorkFoldersOf(scratch.path().string());
  ProfileSet profiles;
  LogLines log;
  WatchingObserver observer{folders, log, now};
};

struct GroupingCase {
  const char* name;
  std::size_t maxMembers;
  int msPerPage;
  int pages;
  std::vector<int> groupEnds;     // the pages that end a group, counted from 1
  std::vector<int> movedAtFlush;  // pages in ProcessOut as ProcessOut is flushed
};

// The pages in ProcessOut as page `index` (from 0) starts may be those of
// every group ended before it, or all but the last of them: a group is
// flushed while the next pages are read and moved as soon as it is durable,
// at the latest when the next group is sent off.
std::vector<int> MayBeMovedAtStart(const GroupingCase& c, int index) {
  std::vector<int> ended{0};
  for (const int end : c.groupEnds) {
    if (end <= index) ended.push_back(end);
  }
  if (ended.size() == 1) return {0};
  return {ended[ended.size() - 2], ended.back()};
}

void PrintTo(const GroupingCase& c, std::ostream* os) {
  *os << c.name;
}

class GroupedRunBoundary : public GroupedRun, public ::testing::WithParamInterface<GroupingCase> {};

// Pages are moved, and their lines logged, a group at a time; the log reads
// as it did when every page was logged as it was done.
TEST_P(GroupedRunBoundary, MovesAndLogsAGroupAtATime) {
  const GroupingCase& c = GetParam();
  const std::vector<std::string> pages = AddPages(c.pages);
  FlushGrouping grouping = Grouping();
  grouping.maxMembers = c.maxMembers;
  observer.perPage = milliseconds(c.msPerPage);
  flusher.look = [this] { return std::to_string(observer.PagesInProcessOut()); };

  const RunSummary summary = Run(grouping);

  EXPECT_EQ(summary.outcome, RunOutcome::Finished);
  EXPECT_EQ(summary.filesDone, c.pages);
  ASSERT_EQ(observer.movedAtStart.size(), pages.size());
  for (int i = 0; i < c.pages; ++i) {
    EXPECT_THAT(MayBeMovedAtStart(c, i), Contains(observer.movedAtStart[i])) << i;
  }
  EXPECT_THAT(ListNormalFiles(folders.ProcessIn), IsEmpty());
  // Each page's lines come together: its verdict, then that it is complete.
  ASSERT_EQ(log.lines.size(), 1 + 2 * pages.size() + 2);
  EXPECT_EQ(log.lines.front(), "Processing started");
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_THAT(log.lines[1 + 2 * i], HasSubstr(pages[i])) << i;
    EXPECT_EQ(log.lines[2 + 2 * i], pages[i] + ": Processing complete");
  }
  // A group's lines are held back until it is moved: as a page starts, the
  // lines of the moved pages are logged and no more.
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(observer.linesAtStart[i], 1 + 2 * observer.movedAtStart[i]) << i;
  }
  // One flush per result, one of ProcessOut per group, and that before any
  // page of the group is moved.
  std::vector<int> movedAtFlush;
  for (const auto& flush : flusher.flushes) {
    if (flush.path == Bare(folders.ProcessOut)) movedAtFlush.push_back(std::stoi(flush.seen));
  }
  EXPECT_THAT(movedAtFlush, ElementsAreArray(c.movedAtFlush));
  EXPECT_EQ(flusher.flushes.size() - movedAtFlush.size(), pages.size());
  EXPECT_EQ(observer.written.size(), pages.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GroupedRunBoundary,
    ::testing::Values(GroupingCase{"TwoPagesAGroup", 2, 0, 5, {2, 4, 5}, {0, 2, 4}},
                      // The clock moves 100 ms a page: a group ends with the page at which
                      // 250 ms have passed since it began.
                      GroupingCase{"TheWait", 32, 100, 7, {3, 6, 7}, {0, 3, 6}},
                      GroupingCase{"ThirtyTwoPages", 32, 0, 34, {32, 34}, {0, 32}}),
    [](const auto& info) { return std::string(info.param.name); });

// Waits up to ten seconds for `done`; whether it came.
bool Await(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(milliseconds(1));
  }
  return done();
}

// The disk is waited for beside the reading: a group is flushed while the
// pages after it are read, and its pages are moved only once it is durable.
TEST_F(GroupedRun, AGroupIsFlushedWhileTheNextPagesAreRead) {
  const std::vector<std::string> pages = AddPages(5);
  FlushGrouping grouping = Grouping();
  grouping.maxMembers = 2;
  // The first group's flush lasts until the second group's last page has
  // started, and that page waits for the flush to have begun.
  std::atomic<bool> flushBegan{false};
  bool beganBeforeThePage = false;
  flusher.look = [&] {
    if (!flushBegan.exchange(true)) Await([&] { return observer.started >= 4; });
    return std::string();
  };
  observer.onStart = [&] {
    if (observer.started == 4) beganBeforeThePage = Await([&] { return flushBegan.load(); });
  };

  const RunSummary summary = Run(grouping);

  EXPECT_EQ(summary.outcome, RunOutcome::Finished);
  EXPECT_TRUE(beganBeforeThePage);
  // The pages of the group on its way stayed where they were meanwhile.
  EXPECT_EQ(observer.movedAtStart[2], 0);
  EXPECT_EQ(observer.movedAtStart[3], 0);
  EXPECT_THAT(ListNormalFiles(folders.ProcessIn), IsEmpty());
  EXPECT_EQ(observer.written.size(), pages.size());
}

struct RunFailureCase {
  const char* name;
  bool folder;  // the flush of ProcessOut fails, else that of page02's result
};

void PrintTo(const RunFailureCase& c, std::ostream* os) {
  *os << c.name;
}

class GroupedRunFailure : public GroupedRun,
                          public ::testing::WithParamInterface<RunFailureCase> {};

// A page whose result did not reach the disk stays in ProcessIn, logged as a
// page whose result was not written, and the next run reads it again.
TEST_P(GroupedRunFailure, KeepsThePagesWhoseResultsAreNotOnTheDisk) {
  const bool folder = GetParam().folder;
  const std::vector<std::string> pages = AddPages(3);
  flusher.fail = [&](const std::string& path) {
    return folder ? path == Bare(folders.ProcessOut)
                  : HeldBy(path).find("\"page02.tif\"") != std::string::npos;
  };
  const std::vector<std::string> stay = folder ? pages : std::vector<std::string>{"page02.tif"};

  const RunSummary summary = Run(Grouping());

  EXPECT_EQ(summary.outcome, RunOutcome::Finished);
  EXPECT_THAT(summary.notMoved, ElementsAreArray(stay));
  EXPECT_THAT(ListNormalFiles(folders.ProcessIn), ::testing::UnorderedElementsAreArray(stay));
  std::vector<std::string> left;
  for (const std::string& page : stay) {
    const std::string tag = "Image [" + page + "] ";
    const std::vector<std::string> lines = LinesOfMovedPage(page, log.lines);
    ASSERT_EQ(lines.size(), 4u) << page;
    EXPECT_THAT(lines[1], StartsWith(tag + "result not written: Cannot flush "));
    EXPECT_EQ(lines[2], tag + "left in ProcessIn to be read again");
    EXPECT_EQ(lines[3], page + ": Processing complete");
    left.push_back(page + ": " + lines[2]);
  }
  EXPECT_THAT(observer.left, ElementsAreArray(left));
  EXPECT_EQ(observer.written.size(), pages.size() - stay.size());
  if (!folder) EXPECT_FALSE(fs::exists(folders.ProcessOut + "page02.xml"));

  flusher.fail = nullptr;
  EXPECT_THAT(Run(Grouping()).notMoved, IsEmpty());
  EXPECT_THAT(ListNormalFiles(folders.ProcessIn), IsEmpty());
  for (const std::string& page : pages) {
    pugi::xml_document document;
    const Expected<pugi::xml_node> root =
        LoadResultDocument(folders.ProcessOut + ResultFileName(page), document);
    ASSERT_TRUE(root.ok()) << root.error();
    EXPECT_EQ(std::string(root->attribute("Image").value()), page);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GroupedRunFailure,
                         ::testing::Values(RunFailureCase{"AResultFlush", false},
                                           RunFailureCase{"TheFolderFlush", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GroupedRun, AStopMovesTheGroupBeforeTheRunEnds) {
  const std::vector<std::string> pages = AddPages(4);
  observer.stopAfter = 2;
  RunOptions options;
  options.seconds = [] { return std::int64_t{0}; };

  const RunSummary summary = Run(Grouping(), options);

  EXPECT_EQ(summary.outcome, RunOutcome::Interrupted);
  EXPECT_EQ(summary.filesDone, 2);
  EXPECT_THAT(ListNormalFiles(folders.ProcessIn), ElementsAre(pages[2], pages[3]));
  EXPECT_TRUE(fs::exists(folders.ProcessOut + pages[1]));
  EXPECT_TRUE(fs::exists(folders.ProcessOut + ResultFileName(pages[1])));
  ASSERT_GE(log.lines.size(), 3u);
  EXPECT_THAT(std::vector<std::string>(log.lines.end() - 3, log.lines.end()),
              ElementsAre(pages[1] + ": Processing complete", "Processing interrupted by user",
                          "Processed 2 Files, 0 Sec."));
}

TEST_F(GroupedRun, ProcessSingleIsAGroupOfOne) {
  const std::vector<std::string> pages = AddPages(2);
  RunOptions options;
  options.single = true;
  options.seconds = [] { return std::int64_t{0}; };

  EXPECT_EQ(Run(Grouping(), options).filesDone, 1);

  EXPECT_THAT(ListNormalFiles(folders.ProcessIn), ElementsAre(pages[1]));
  EXPECT_TRUE(fs::exists(folders.ProcessOut + pages[0]));
  ASSERT_EQ(flusher.flushes.size(), 2u);  // its result, then ProcessOut
  EXPECT_EQ(flusher.flushes[1].path, Bare(folders.ProcessOut));
  ASSERT_EQ(log.lines.size(), 4u);
  EXPECT_EQ(log.lines[2], pages[0] + ": Processing complete");
  EXPECT_EQ(log.lines[3], "Processed 1 Files, 0 Sec.");
}

}  // namespace
}  // namespace markwise
