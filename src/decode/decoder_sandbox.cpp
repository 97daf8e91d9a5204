#include "decode/decoder_sandbox.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <vector>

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

// Every file-system right of the Landlock versions known, with none granted.
bool DenyAllPaths() {
#if defined(SYS_landlock_create_ruleset) && defined(SYS_landlock_restrict_self)
  const long abi =
      syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  if (abi < 1) return false;
  std::uint64_t rights = (std::uint64_t{1} << 13) - 1;  // version 1
  if (abi >= 2) rights |= std::uint64_t{1} << 13;       // moving files between folders
  if (abi >= 3) rights |= std::uint64_t{1} << 14;       // truncating
  landlock_ruleset_attr attributes{};
  attributes.handled_access_fs = rights;
  const long ruleset =
      syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes.handled_access_fs, 0);
  if (ruleset < 0) return false;
  const bool restricted = syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
  close(static_cast<int>(ruleset));
  return restricted;
#else
  return false;
#endif
}

sock_filter Statement(std::uint16_t code, std::uint32_t value) {
  return sock_filter{code, 0, 0, value};
}

sock_filter Jump(std::uint16_t code, std::uint32_t value, std::uint8_t ifTrue,
                 std::uint8_t ifFalse) {
  return sock_filter{code, ifTrue, ifFalse, value};
}

// Calls a decoder never needs; each fails with EPERM rather than ending the
// process, so a library that tries one sees an error it can handle.
const std::vector<long>& DeniedCalls() {
  static const std::vector<long> calls = {
#ifdef SYS_open
      SYS_open,
#endif
#ifdef SYS_creat
      SYS_creat,
#endif
#ifdef SYS_fork
      SYS_fork,
#endif
#ifdef SYS_vfork
      SYS_vfork,
#endif
#ifdef SYS_mkdir
      SYS_mkdir,
#endif
#ifdef SYS_rmdir
      SYS_rmdir,
#endif
#ifdef SYS_unlink
      SYS_unlink,
#endif
#ifdef SYS_rename
      SYS_rename,
#endif
#ifdef SYS_link
      SYS_link,
#endif
#ifdef SYS_symlink
      SYS_symlink,
#endif
#ifdef SYS_chmod
      SYS_chmod,
#endif
#ifdef SYS_chown
      SYS_chown,
#endif
#ifdef SYS_lchown
      SYS_lchown,
#endif
#ifdef SYS_mknod
      SYS_mknod,
#endif
#ifdef SYS_openat2
      SYS_openat2,
#endif
      SYS_openat,
      SYS_execve,
      SYS_execveat,
      SYS_socket,
      SYS_socketpair,
      SYS_connect,
      SYS_bind,
      SYS_listen,
      SYS_accept4,
      SYS_ptrace,
      SYS_process_vm_readv,
      SYS_process_vm_writev,
      SYS_mkdirat,
      SYS_unlinkat,
      SYS_renameat2,
      SYS_linkat,
      SYS_symlinkat,
      SYS_fchmodat,
      SYS_fchmod,
      SYS_fchownat,
      SYS_fchown,
      SYS_truncate,
      SYS_mknodat,
      SYS_mount,
      SYS_umount2,
      SYS_pivot_root,
      SYS_chroot,
      SYS_setuid,
      SYS_setgid,
      SYS_setreuid,
      SYS_setregid,
      SYS_setresuid,
      SYS_setresgid,
      SYS_bpf,
      SYS_perf_event_open,
      SYS_io_uring_setup,
      SYS_userfaultfd,
      SYS_name_to_handle_at,
      SYS_open_by_handle_at,
      SYS_init_module,
      SYS_finit_module,
      SYS_delete_module,
      SYS_kexec_load,
      SYS_reboot,
      SYS_swapon,
      SYS_swapoff,
      SYS_keyctl,
      SYS_add_key,
      SYS_request_key,
      SYS_unshare,
      SYS_setns,
      SYS_renameat,
#ifdef SYS_accept
      SYS_accept,
#endif
  };
  return calls;
}

bool FilterCalls() {
#if defined(__x86_64__)
  constexpr std::uint32_t kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr std::uint32_t kArchitecture = AUDIT_ARCH_AARCH64;
#else
  return false;
#endif
#if defined(__x86_64__) || defined(__aarch64__)
  constexpr std::uint32_t kDeny = SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA);
  std::vector<sock_filter> program = {
      Statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      Jump(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
      Statement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      Statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      // The x32 numbers reach the same kernel calls under other numbers.
      Jump(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u, 0, 1),
      Statement(BPF_RET | BPF_K, kDeny),
  };
  for (const long call : DeniedCalls()) {
    program.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 1));
    program.push_back(Statement(BPF_RET | BPF_K, kDeny));
  }
  program.push_back(Statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  // Without SPEC_ALLOW the kernel also turns on its speculative-execution
  // defences for the process, which cost the decoder half as much time again;
  // they guard a process's secrets, and the decoder holds none but the page.
  if (syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_SPEC_ALLOW, &filter) == 0) {
    return true;
  }
  return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
#endif
}

}  // namespace

SandboxReport ConfineDecoder(std::uint64_t addressSpaceBytes) {
  SandboxReport report;
  report.limits = SetResourceLimits();
  // AddressSanitizer reserves terabytes of address space for its shadow.
  if (addressSpaceBytes > 0 && !kAddressSanitizer) {
    report.addressSpace = SetLimit(RLIMIT_AS, static_cast<rlim_t>(addressSpaceBytes));
  }
  report.noNewPrivileges = prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
  if (!report.noNewPrivileges) return report;
  report.landlock = DenyAllPaths();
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
