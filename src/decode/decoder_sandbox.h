#pragma once

#include <cstdint>

namespace markwise {

// What the decoder process managed to put in place around itself.
struct SandboxReport {
  bool limits = false;        // resource limits: no core file, few descriptors
  bool addressSpace = false;  // an address-space limit (not under AddressSanitizer)
  bool capabilities = false;  // none left, as root too
  bool noNewPrivileges = false;
  bool landlock = false;       // no path on any file system may be opened
  bool signalsScoped = false;  // Landlock keeps its signals within the process
  // Only the calls decoding needs; any other fails with EPERM, and a new
  // process or a signal to another process ends the decoder.
  bool seccomp = false;
};

// Confines the calling process for decoding files it is handed: it may read
// and write what it holds open, and little more. Whatever the kernel does not
// offer is left out; the report says what holds. addressSpaceBytes 0 leaves
// the address space as it is.
SandboxReport ConfineDecoder(std::uint64_t addressSpaceBytes);

// Gives the next request `seconds` of processor time; the kernel ends a
// decode that runs away with more.
void LimitProcessorTime(unsigned seconds);

}  // namespace markwise
