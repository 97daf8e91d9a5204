#include "decode/decoder_sandbox.h"

#include <linux/capability.h>
#include <linux/falloc.h>
#include <linux/landlock.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <initializer_list>
#include <memory>

namespace markwise {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

bool SetLimit(int resource, rlim_t value) {
  const rlimit limit{value, value};
  return setrlimit(resource, &limit) == 0;
}

bool SetResourceLimits() {
  // No file size limit: the decoder writes each page into a memory file, and
  // it cannot open any other file to write.
  bool ok = SetLimit(RLIMIT_CORE, 0);
  // The socket, the file in hand and the standard three.
  ok = SetLimit(RLIMIT_NOFILE, 16) && ok;
  return ok;
}

// Started by root, the decoder would keep every capability: naming the host,
// reading the kernel's log, mounting. The bounding set shrinks only while
// CAP_SETPCAP is held, so it goes first; a user who never had it has nothing
// there that the decoder, which runs no program, could gain.
bool DropCapabilities() {
  bool ok = prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0UL, 0UL, 0UL) == 0 || errno == EINVAL;
  for (unsigned long capability = 0; prctl(PR_CAPBSET_READ, capability, 0UL, 0UL, 0UL) >= 0;
       ++capability) {
    prctl(PR_CAPBSET_DROP, capability, 0UL, 0UL, 0UL);
  }
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3]{};
  return syscall(SYS_capset, &header, none) == 0 && ok;
}

// The kernel's ruleset attributes as of Landlock ABI 6; the system's header
// may know only the file-system rights.
struct LandlockRuleset {
  std::uint64_t handledAccessFs = 0;
  std::uint64_t handledAccessNet = 0;
  std::uint64_t scoped = 0;
};

constexpr std::uint64_t kScopeSignal = std::uint64_t{1} << 1;

struct LandlockOutcome {
  bool paths = false;
  bool signals = false;
};

// Every file-system and network right of the Landlock versions known, with
// none granted; from ABI 6 on, signals stay within the process too.
LandlockOutcome ApplyLandlock() {
#if defined(SYS_landlock_create_ruleset) && defined(SYS_landlock_restrict_self)
  const long abi =
      syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  if (abi < 1) return {};
  LandlockRuleset ruleset;
  ruleset.handledAccessFs = (std::uint64_t{1} << 13) - 1;           // version 1
  if (abi >= 2) ruleset.handledAccessFs |= std::uint64_t{1} << 13;  // moving between folders
  if (abi >= 3) ruleset.handledAccessFs |= std::uint64_t{1} << 14;  // truncating
  if (abi >= 5) ruleset.handledAccessFs |= std::uint64_t{1} << 15;  // ioctl on devices
  std::size_t size = sizeof ruleset.handledAccessFs;
  if (abi >= 4) {
    ruleset.handledAccessNet = 3;  // binding and connecting TCP ports
    size = offsetof(LandlockRuleset, scoped);
  }
  if (abi >= 6) {
    ruleset.scoped = kScopeSignal;
    size = sizeof ruleset;
  }
  const long fd = syscall(SYS_landlock_create_ruleset, &ruleset, size, 0);
  if (fd < 0) return {};
  const bool restricted = syscall(SYS_landlock_restrict_self, fd, 0) == 0;
  close(static_cast<int>(fd));
  return {restricted, restricted && abi >= 6};
#else
  return {};
#endif
}

struct FilterRelease {
  void operator()(void* filter) const { seccomp_release(filter); }
};
using Filter = std::unique_ptr<void, FilterRelease>;

// The calls the confined decoder makes, traced (strace -f) while it decoded
// every format the program takes: Group 4, LZW and JPEG TIFF, multi-page TIFF,
// PNG, JPEG, GIF, BMP and PCX, whole pages and headers alone, damaged and
// oversized files, in a plain build and under AddressSanitizer; and the few
// that the C library makes on paths those files did not take (a partial
// request, realloc of a large block, a signal, an abort). No ioctl: none was
// traced, and those that isatty and the like make touch a terminal.
constexpr int kAllowedCalls[] = {
    // Requests, replies, the file in hand.
    SCMP_SYS(recvmsg),
    SCMP_SYS(recvfrom),
    SCMP_SYS(sendto),
#ifdef __NR_poll
    SCMP_SYS(poll),
#else
    SCMP_SYS(ppoll),
#endif
    SCMP_SYS(pread64),
    SCMP_SYS(newfstatat),
    SCMP_SYS(close),
    // Messages of the C library and the sanitizers on the way down.
    SCMP_SYS(write),
    SCMP_SYS(writev),
    // Memory, and the sanitizers' shadow of it.
    SCMP_SYS(brk),
    SCMP_SYS(mmap),
    SCMP_SYS(munmap),
    SCMP_SYS(mremap),
    SCMP_SYS(madvise),
    SCMP_SYS(sigaltstack),
    // The processor time each request may take.
    SCMP_SYS(getrusage),
    // The C library: locks, qsort's look at the memory, the clock, abort.
    SCMP_SYS(futex),
    SCMP_SYS(sched_yield),
    SCMP_SYS(sysinfo),
    SCMP_SYS(clock_gettime),
    SCMP_SYS(getpid),
    SCMP_SYS(gettid),
    SCMP_SYS(rt_sigaction),
    SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(rt_sigreturn),
    SCMP_SYS(restart_syscall),
    SCMP_SYS(exit),
    SCMP_SYS(exit_group),
};

constexpr std::uint32_t kDeny = SCMP_ACT_ERRNO(EPERM);

bool Add(void* filter, std::uint32_t action, int call, std::initializer_list<scmp_arg_cmp> when) {
  return seccomp_rule_add_array(filter, action, call, static_cast<unsigned>(when.size()),
                                when.begin()) == 0;
}

scmp_arg_cmp Argument(unsigned index, scmp_compare compare, scmp_datum_t value,
                      scmp_datum_t second = 0) {
  return scmp_arg_cmp{index, compare, value, second};
}

// The calls that take arguments worth a look. Each compares all 64 bits of
// the register: a value the kernel would cut to 32 bits matches no rule that
// allows.
bool AddArgumentRules(void* filter) {
  const auto self = static_cast<scmp_datum_t>(getpid());
  bool ok = true;
  // Threads, which die with the process, but no process of its own: one
  // could outlive the program's SIGKILL. clone3 keeps its flags in memory,
  // where the filter cannot read them.
  ok = Add(filter, SCMP_ACT_ALLOW, SCMP_SYS(clone),
           {Argument(0, SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)}) &&
       ok;
  ok = Add(filter, SCMP_ACT_KILL_PROCESS, SCMP_SYS(clone),
           {Argument(0, SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0)}) &&
       ok;
  ok = Add(filter, SCMP_ACT_KILL_PROCESS, SCMP_SYS(clone3), {}) && ok;
  // Signals to itself (abort, the sanitizers); one to any other process, the
  // program or a whole process group among them, ends the decoder.
  for (const int call : {SCMP_SYS(kill), SCMP_SYS(tkill), SCMP_SYS(tgkill)}) {
    ok = Add(filter, SCMP_ACT_ALLOW, call, {Argument(0, SCMP_CMP_EQ, self)}) && ok;
    ok = Add(filter, SCMP_ACT_KILL_PROCESS, call, {Argument(0, SCMP_CMP_NE, self)}) && ok;
  }
  for (const int call : {SCMP_SYS(rt_sigqueueinfo), SCMP_SYS(rt_tgsigqueueinfo)}) {
    ok = Add(filter, SCMP_ACT_KILL_PROCESS, call, {Argument(0, SCMP_CMP_NE, self)}) && ok;
  }
  // Its own processor-time limit, not another process's limits.
  ok = Add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), {Argument(0, SCMP_CMP_EQ, 0)}) && ok;
  // Giving back the page memory of a large page; never taking more.
  ok = Add(filter, SCMP_ACT_ALLOW, SCMP_SYS(fallocate),
           {Argument(1, SCMP_CMP_EQ, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE)}) &&
       ok;
  return ok;
}

bool FilterCalls() {
  const Filter filter(seccomp_init(kDeny));
  if (!filter) return false;
  // A call made as another architecture would be read against the wrong
  // numbers: it ends the process.
  bool ok = seccomp_attr_set(filter.get(), SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) == 0;
  // Without SPEC_ALLOW the kernel also turns on its speculative-execution
  // defences for the process, which cost the decoder half as much time again;
  // they guard a process's secrets, and the decoder holds none but the page.
  // A kernel without the flag still takes the filter.
  const bool speculationAllowed = seccomp_attr_set(filter.get(), SCMP_FLTATR_CTL_SSB, 1) == 0;
  for (const int call : kAllowedCalls) ok = Add(filter.get(), SCMP_ACT_ALLOW, call, {}) && ok;
  ok = AddArgumentRules(filter.get()) && ok;
#if defined(__x86_64__)
  // The x32 numbers reach the same kernel calls under other numbers: every
  // one is refused, none allowed by the rules above.
  Filter x32(seccomp_init(kDeny));
  ok = x32 && seccomp_arch_remove(x32.get(), SCMP_ARCH_NATIVE) == 0 &&
       seccomp_arch_add(x32.get(), SCMP_ARCH_X32) == 0 &&
       seccomp_attr_set(x32.get(), SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) == 0 &&
       (!speculationAllowed || seccomp_attr_set(x32.get(), SCMP_FLTATR_CTL_SSB, 1) == 0) && ok;
  // A merge that succeeds releases the x32 part itself, so its owner lets go.
  ok = ok && seccomp_merge(filter.get(), x32.get()) == 0;
  if (ok) static_cast<void>(x32.release());
#endif
  if (!ok) return false;
  if (seccomp_load(filter.get()) == 0) return true;
  return speculationAllowed && seccomp_attr_set(filter.get(), SCMP_FLTATR_CTL_SSB, 0) == 0 &&
         seccomp_load(filter.get()) == 0;
}

}  // namespace

SandboxReport ConfineDecoder(std::uint64_t addressSpaceBytes) {
  SandboxReport report;
  report.limits = SetResourceLimits();
  // AddressSanitizer reserves terabytes of address space for its shadow.
  if (addressSpaceBytes > 0 && !kAddressSanitizer) {
    report.addressSpace = SetLimit(RLIMIT_AS, static_cast<rlim_t>(addressSpaceBytes));
  }
  report.capabilities = DropCapabilities();
  report.noNewPrivileges = prctl(PR_SET_NO_NEW_PRIVS, 1UL, 0UL, 0UL, 0UL) == 0;
  if (!report.noNewPrivileges) return report;
  const LandlockOutcome landlock = ApplyLandlock();
  report.landlock = landlock.paths;
  report.signalsScoped = landlock.signals;
  report.seccomp = FilterCalls();
  return report;
}

void LimitProcessorTime(unsigned seconds) {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return;
  const auto used = static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec);
  // Only the soft limit moves: a lowered hard limit could not be raised again
  // for the next request. Passing it ends the process.
  const rlimit limit{used + seconds, RLIM_INFINITY};
  setrlimit(RLIMIT_CPU, &limit);
}

}  // namespace markwise
