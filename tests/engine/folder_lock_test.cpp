/*
 * Tests FolderLock::Take, which locks a working folder for one program and returns an Expected
 * holding either the lock or a message. A refused taker is told the holder's program name and
 * process id. Destroying the holder's FolderLock frees the folder. A forked child holds the lock
 * and reports through a pipe, so the parent tries only once the child has it, then kills the child
 * to show the lock does not outlive the process. A missing folder and a link planted under the
 * lock's name are refused.
 */
#include "engine/storage/folder_lock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "engine/scratch_folder.h"

namespace markwise {
namespace {

using ::testing::HasSubstr;

TEST(FolderLockTest, ASecondTakerIsToldWhoHoldsTheFolder) {
  ScratchFolder work;
  // Kept in an optional so that reset() below can destroy the lock in the middle of the test.
  std::optional<Expected<FolderLock>> first = FolderLock::Take(work.path().string(), "markwise");
  ASSERT_TRUE(first->ok()) << first->error();

  // Another open of the same file, as a second program would make it.
  const Expected<FolderLock> second = FolderLock::Take(work.path().string(), "markwise-cli");
  ASSERT_FALSE(second.ok());
  // Both takers run in this process, so the process id in the message is getpid().
  EXPECT_EQ(second.error(), "The working folder is in use by markwise (process " +
                                std::to_string(::getpid()) + ") on this host");

  // Destroying the first lock frees the folder for the next taker.
  first.reset();
  EXPECT_TRUE(FolderLock::Take(work.path().string(), "markwise-cli").ok());
}

// The kernel drops the lock of a holder that is killed, so a crash never
// leaves the folder locked.
TEST(FolderLockTest, AKilledHolderLeavesTheFolderFree) {
  ScratchFolder work;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child takes the lock, reports y or n, then waits in pause until killed; _exit skips the
  // test framework's exit handling in the forked copy.
  if (child == 0) {
    const Expected<FolderLock> held = FolderLock::Take(work.path().string(), "markwise-cli");
    const char byte = held.ok() ? 'y' : 'n';
    [[maybe_unused]] const ssize_t sent = ::write(ready[1], &byte, 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  // The read blocks until the child has written, so the parent never races the child's Take.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  const Expected<FolderLock> busy = FolderLock::Take(work.path().string(), "markwise");
  ASSERT_FALSE(busy.ok());
  EXPECT_THAT(busy.error(), HasSubstr("in use by markwise-cli (process " + std::to_string(child)));

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  // After SIGKILL and waitpid the child is gone, and the folder can be taken again.
  EXPECT_TRUE(FolderLock::Take(work.path().string(), "markwise").ok());
}

TEST(FolderLockTest, AFolderThatCannotHoldTheLockIsRefusedWithTheReason) {
  ScratchFolder work;
  const Expected<FolderLock> missing =
      FolderLock::Take((work.path() / "absent").string(), "markwise");
  ASSERT_FALSE(missing.ok());
  EXPECT_THAT(missing.error(), HasSubstr("The working folder cannot be locked: "));
  // The reason includes the system's error text for the absent folder.
  EXPECT_THAT(missing.error(), HasSubstr("No such file or directory"));

  // A link planted under the lock's name is never followed.
  std::filesystem::create_symlink(work.File("elsewhere"), work.File(".markwise.lock"));
  const Expected<FolderLock> linked = FolderLock::Take(work.path().string(), "markwise");
  ASSERT_FALSE(linked.ok());
  // Take fails on the link and creates no file where the link points.
  EXPECT_FALSE(std::filesystem::exists(work.File("elsewhere")));
}

}  // namespace
}  // namespace markwise
