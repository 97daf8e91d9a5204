#include "decode/decoder_sandbox.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/falloc.h>
#include <linux/landlock.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/klog.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

#include "decode/page_memory.h"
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

// What a decoder taken over by a crafted file holds when it tries something:
// the file in hand, a terminal, the page memory.
struct Held {
  std::string path;  // the file's name, for the calls that take one
  int file = -1;
  int terminal = -1;
  int pages = -1;
};

constexpr std::size_t kPageBytes = std::size_t{1} << 20;
constexpr long kFchmodat2 = 452;  // the same number on every architecture

// How a call in the confined decoder ends, as its parent sees it.
constexpr const char* kAllowed = "allowed";
constexpr const char* kRefused = "refused with EPERM";
constexpr const char* kKilled = "killed";

struct Attempt {
  const char* name;
  const char* expected;
  long (*call)(const Held& held);  // -1 with errno set when refused
};

void PrintTo(const Attempt& attempt, std::ostream* out) {
  *out << attempt.name;
}

long TypeIntoTerminal(const Held& held) {
  const char key = 'x';
  return ioctl(held.terminal, TIOCSTI, &key);
}

long AskWhetherTerminal(const Held& held) {
  termios settings{};
  return tcgetattr(held.terminal, &settings);
}

// Signal 0 asks only whether the signal could be sent.
long SignalTheProgram(const Held&) {
  return kill(getppid(), 0);
}

long SignalEveryProcess(const Held&) {
  return kill(-1, 0);
}

long SignalItsProcessGroup(const Held&) {
  return kill(0, 0);
}

long SignalAThreadOfTheProgram(const Held&) {
  return syscall(SYS_tgkill, getppid(), getppid(), 0);
}

long SignalAThreadById(const Held&) {
  return syscall(SYS_tkill, getppid(), 0);
}

long SignalItself(const Held&) {
  return kill(getpid(), 0);
}

long Fork(const Held&) {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  return child < 0 ? -1 : 0;
}

long Clone3(const Held&) {
  // The kernel's clone_args: flags, pidfd, child_tid, parent_tid, exit_signal, ...
  std::uint64_t arguments[8] = {0, 0, 0, 0, SIGCHLD, 0, 0, 0};
  const long child = syscall(SYS_clone3, arguments, sizeof arguments);
  if (child == 0) _exit(0);
  return child < 0 ? -1 : 0;
}

long ChmodTheFileInHand(const Held& held) {
  return fchmod(held.file, 0600);
}

long ChmodByNameWithFchmodat2(const Held& held) {
  return syscall(kFchmodat2, AT_FDCWD, held.path.c_str(), 0600, 0);
}

long SetTimesOfTheFileInHand(const Held& held) {
  return futimens(held.file, nullptr);
}

long SetTimesByName(const Held& held) {
  return utimensat(AT_FDCWD, held.path.c_str(), nullptr, 0);
}

long AddXattrToTheFileInHand(const Held& held) {
  return fsetxattr(held.file, "user.markwise", "x", 1, 0);
}

long AddXattrByName(const Held& held) {
  return setxattr(held.path.c_str(), "user.markwise", "x", 1, 0);
}

long NameTheHost(const Held&) {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return -1;
  return sethostname(name, std::char_traits<char>::length(name));
}

long ReadTheKernelLog(const Held&) {
  return klogctl(10, nullptr, 0);  // the size of its buffer
}

long OpenAFileSystem(const Held&) {
  return syscall(SYS_fsopen, "tmpfs", 0);
}

long ReadTheProgramsLimits(const Held&) {
  rlimit limit{};
  return prlimit(getppid(), RLIMIT_CORE, nullptr, &limit);
}

long CommitPageMemory(const Held& held) {
  return fallocate(held.pages, FALLOC_FL_KEEP_SIZE, 0, kPageBytes);
}

long GrowPageMemory(const Held& held) {
  return ftruncate(held.pages, 2 * kPageBytes);
}

long GiveBackPageMemory(const Held& held) {
  return fallocate(held.pages, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, kPageBytes);
}

long ReadTheFileInHand(const Held& held) {
  char byte = 0;
  return pread(held.file, &byte, 1, 0) == 1 ? 0 : -1;
}

#if defined(__x86_64__)
long CallAsX32(const Held&) {
  return syscall(0x40000000 | SYS_getpid);
}

long CallAsI386(const Held&) {
  long result = 20;  // getpid
  asm volatile("int $0x80" : "+a"(result) : : "memory");
  return result;
}
#endif

class ConfinedDecoderCall : public ::testing::TestWithParam<Attempt> {
 protected:
  void SetUp() override {
    held_.path = scratch_.File("page.tif");
    WriteBytes(held_.path, "II*");
    held_.file = open(held_.path.c_str(), O_RDONLY | O_CLOEXEC);
    held_.terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(held_.terminal, 0);
    ASSERT_EQ(grantpt(held_.terminal), 0);
    ASSERT_EQ(unlockpt(held_.terminal), 0);
    memory_ = PageMemory::Create(kPageBytes);
    held_.pages = memory_.descriptor();
  }
  void TearDown() override {
    close(held_.file);
    close(held_.terminal);
  }

  // Makes the call in a confined child; the outcome as the parent sees it.
  std::string OutcomeOf(const Attempt& attempt) const {
    const pid_t child = fork();
    if (child == 0) {
      if (!ConfineDecoder(0).seccomp) _exit(100);
      errno = 0;
      _exit(attempt.call(held_) == -1 ? (errno == 0 ? 99 : errno) : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) {
      if (WTERMSIG(status) == SIGSYS) return kKilled;
      return "stopped on signal " + std::to_string(WTERMSIG(status));
    }
    switch (WEXITSTATUS(status)) {
      case 0:
        return kAllowed;
      case EPERM:
        return kRefused;
      case 100:
        return "unconfined";
      default:
        return "failed with errno " + std::to_string(WEXITSTATUS(status));
    }
  }

  ScratchFolder scratch_;
  PageMemory memory_;
  Held held_;
};

// Past the file system, a decoder taken over by a crafted file must not type
// into a terminal, signal or outlive the program, change the files it can
// reach, use root's capabilities, or take more memory: each such call fails
// with EPERM, and a new process or a signal to another process ends it.
TEST_P(ConfinedDecoderCall, EndsAsTheFilterSays) {
  const Attempt& attempt = GetParam();
  const std::string outcome = OutcomeOf(attempt);
  if (outcome == "unconfined") GTEST_SKIP() << "this kernel offers no seccomp";
  EXPECT_EQ(outcome, attempt.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Attempts, ConfinedDecoderCall,
    ::testing::Values(Attempt{"TypeIntoTerminal", kRefused, &TypeIntoTerminal},
                      Attempt{"AskWhetherTerminal", kRefused, &AskWhetherTerminal},
                      Attempt{"SignalTheProgram", kKilled, &SignalTheProgram},
                      Attempt{"SignalEveryProcess", kKilled, &SignalEveryProcess},
                      Attempt{"SignalItsProcessGroup", kKilled, &SignalItsProcessGroup},
                      Attempt{"SignalAThreadOfTheProgram", kKilled, &SignalAThreadOfTheProgram},
                      Attempt{"SignalAThreadById", kKilled, &SignalAThreadById},
                      Attempt{"SignalItself", kAllowed, &SignalItself},
                      Attempt{"Fork", kKilled, &Fork}, Attempt{"Clone3", kKilled, &Clone3},
                      Attempt{"ChmodTheFileInHand", kRefused, &ChmodTheFileInHand},
                      Attempt{"ChmodByNameWithFchmodat2", kRefused, &ChmodByNameWithFchmodat2},
                      Attempt{"SetTimesOfTheFileInHand", kRefused, &SetTimesOfTheFileInHand},
                      Attempt{"SetTimesByName", kRefused, &SetTimesByName},
                      Attempt{"AddXattrToTheFileInHand", kRefused, &AddXattrToTheFileInHand},
                      Attempt{"AddXattrByName", kRefused, &AddXattrByName},
                      Attempt{"NameTheHost", kRefused, &NameTheHost},
                      Attempt{"ReadTheKernelLog", kRefused, &ReadTheKernelLog},
                      Attempt{"OpenAFileSystem", kRefused, &OpenAFileSystem},
                      Attempt{"ReadTheProgramsLimits", kRefused, &ReadTheProgramsLimits},
                      Attempt{"CommitPageMemory", kRefused, &CommitPageMemory},
                      Attempt{"GrowPageMemory", kRefused, &GrowPageMemory},
                      Attempt{"GiveBackPageMemory", kAllowed, &GiveBackPageMemory},
                      Attempt{"ReadTheFileInHand", kAllowed, &ReadTheFileInHand}
#if defined(__x86_64__)
                      ,
                      Attempt{"CallAsX32", kRefused, &CallAsX32},
                      Attempt{"CallAsI386", kKilled, &CallAsI386}
#endif
                      ),
    [](const ::testing::TestParamInfo<Attempt>& info) { return std::string(info.param.name); });

// Confined as root, the decoder keeps no capability; signals are kept within
// it by Landlock where the kernel offers that (ABI 6).
TEST(DecoderSandbox, ReportSaysWhatHolds) {
  const long abi =
      syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  const pid_t child = fork();
  if (child == 0) {
    const SandboxReport report = ConfineDecoder(0);
    _exit((report.capabilities ? 1 : 0) | (report.noNewPrivileges ? 2 : 0) |
          (report.signalsScoped ? 4 : 0) | (report.seccomp ? 8 : 0));
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  const int holds = WEXITSTATUS(status);
  EXPECT_TRUE(holds & 1) << "capabilities";
  EXPECT_TRUE(holds & 2) << "no new privileges";
  EXPECT_EQ((holds & 4) != 0, abi >= 6) << "signals scoped, Landlock ABI " << abi;
  EXPECT_TRUE(holds & 8) << "seccomp";
}

}  // namespace
}  // namespace markwise
