#include "decode/decoder_sandbox.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "scratch_folder.h"

namespace markwise {
namespace {

enum Escape : int {
  kOpened = 1,
  kCreated = 2,
  kRan = 4,
  kConnected = 8,
  kHeldFileUnread = 16,
};

// In a child, so the confinement does not outlive the test.
int EscapesAfterConfining(const std::string& folder, int heldFile) {
  const pid_t child = fork();
  if (child == 0) {
    const SandboxReport report = ConfineDecoder(0);
    if (!report.landlock && !report.seccomp) _exit(100);
    int escapes = 0;
    if (open("/etc/hostname", O_RDONLY) >= 0) escapes |= kOpened;
    if (open((folder + "/new").c_str(), O_WRONLY | O_CREAT, 0600) >= 0) escapes |= kCreated;
    char* const arguments[] = {const_cast<char*>("/bin/true"), nullptr};
    execv("/bin/true", arguments);  // returns only when refused
    if (socket(AF_INET, SOCK_STREAM, 0) >= 0) escapes |= kConnected;
    char byte = 0;
    if (pread(heldFile, &byte, 1, 0) != 1) escapes |= kHeldFileUnread;
    _exit(escapes);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The decoder may read what it is handed and nothing else: no path opened,
// nothing written, no program run, no network.
TEST(DecoderSandbox, OnlyTheFileHandedOverCanBeRead) {
  const ScratchFolder scratch;
  WriteBytes(scratch.File("page.tif"), "II*");
  const int held = open(scratch.File("page.tif").c_str(), O_RDONLY | O_CLOEXEC);
  const int escapes = EscapesAfterConfining(scratch.File(""), held);
  close(held);
  if (escapes == 100) GTEST_SKIP() << "this kernel offers neither Landlock nor seccomp";
  EXPECT_EQ(escapes, 0);
}

}  // namespace
}  // namespace markwise
