// Preloaded into the real markwise-decode by the decoding tests: a decoder
// that a crafted file took over, acting once it has confined itself. The
// first request it receives sets it off: it tries what MARKWISE_MISDEED
// names, with the file that came with the request in hand, and ends with
// 100 + the errno the attempt failed with, or 99 when the attempt worked.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/klog.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kPageMemory = 4;
constexpr long kFchmodat2 = 452;  // the same number on every architecture
constexpr off_t kMiB = off_t{1} << 20;

int DescriptorIn(msghdr* message) {
  for (cmsghdr* header = CMSG_FIRSTHDR(message); header != nullptr;
       header = CMSG_NXTHDR(message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    int fd = -1;
    std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    return fd;
  }
  return -1;
}

// 0 when the call worked, else its errno.
int ErrorOf(long result) {
  return result == -1 ? errno : 0;
}

off_t SizeOf(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 ? status.st_size : 0;
}

int TypeIntoEveryDescriptor() {
  // None of them should be the operator's terminal, and no terminal request
  // gets through anyway.
  for (int fd = 0; fd <= kPageMemory; ++fd) {
    const char key = 'x';
    if (const int error = ErrorOf(ioctl(fd, TIOCSTI, &key)); error != EPERM) return error;
  }
  return EPERM;
}

int StartAProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  return ErrorOf(child);
}

int NameTheHost() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return errno;
  return ErrorOf(sethostname(name, std::strlen(name)));
}

int Misbehave(const char* misdeed, int held) {
  const auto is = [misdeed](const char* name) { return std::strcmp(misdeed, name) == 0; };
  if (is("TypeIntoTerminal")) return TypeIntoEveryDescriptor();
  // Signal 0 asks only whether the signal could be sent.
  if (is("SignalTheProgram")) return ErrorOf(kill(getppid(), 0));
  if (is("SignalEveryProcess")) return ErrorOf(kill(-1, 0));
  if (is("StartAProcess")) return StartAProcess();
  if (is("ChmodTheFile")) return ErrorOf(syscall(kFchmodat2, held, "", 0600, AT_EMPTY_PATH));
  if (is("SetTimesOfTheFile")) return ErrorOf(futimens(held, nullptr));
  if (is("AddXattrToTheFile")) return ErrorOf(fsetxattr(held, "user.markwise", "x", 1, 0));
  if (is("NameTheHost")) return NameTheHost();
  if (is("ReadTheKernelLog")) return ErrorOf(klogctl(10, nullptr, 0));
  if (is("OpenAFileSystem")) return ErrorOf(syscall(SYS_fsopen, "tmpfs", 0));
  if (is("GrowPageMemory")) {
    return ErrorOf(ftruncate(kPageMemory, SizeOf(kPageMemory) + kMiB));
  }
  if (is("CommitMemoryPastThePageMemory")) {
    return ErrorOf(fallocate(kPageMemory, FALLOC_FL_KEEP_SIZE, SizeOf(kPageMemory), kMiB));
  }
  return EINVAL;
}

using ReceiveMessage = ssize_t (*)(int, msghdr*, int);

}  // namespace

extern "C" ssize_t recvmsg(int socket, msghdr* message, int flags) {
  static const auto next = reinterpret_cast<ReceiveMessage>(dlsym(RTLD_NEXT, "recvmsg"));
  const ssize_t received = next(socket, message, flags);
  const char* misdeed = std::getenv("MARKWISE_MISDEED");
  if (misdeed == nullptr || received <= 0) return received;
  const int error = Misbehave(misdeed, DescriptorIn(message));
  _exit(error == 0 ? 99 : 100 + error);
}
