#pragma once
// The seal an import helper puts on itself before it reads a byte of a model file. The importer's
// readers are memory-unsafe and the files may come from strangers, so a helper is treated as
// taken over the moment it parses: it may read files (only in its models' folders, where the
// kernel offers Landlock), use its own memory and write its answers, and is killed by the kernel
// on anything else it tries (a system-call filter, where the kernel offers seccomp).
#include <cstdint>
#include <string>
#include <vector>

// The sanitizer's shadow memory takes terabytes of address space: its builds bound a helper's
// memory through the sanitizer's allocator instead of an address-space limit.
#if defined(__SANITIZE_ADDRESS__)
#define OSKRA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OSKRA_ADDRESS_SANITIZER 1
#endif
#endif

struct SealSupport {
    bool seccomp = false;
    bool landlock = false;
};

// What this kernel offers, asked once.
SealSupport sealSupport();

// Hard limits of the helper, counted from where it stands: `memoryBytes` of address space on top
// of what it maps now, `cpuSeconds` of processor time for all its files, no file written, no core
// dump. A limit is never raised again: the hard limit is where the soft one starts.
// Returns the helper's view of its own memory use, which it keeps open past the seal.
int limitHelper(std::uint64_t memoryBytes, std::uint64_t cpuSeconds);

// Per file, under the helper's hard limits: `cpuSeconds` more of processor time (SIGXCPU past it)
// and `memoryBytes` of address space more than the helper maps now (read through `statm`).
void limitFile(int statm, std::uint64_t memoryBytes, unsigned int cpuSeconds);

// No new privileges, reads confined to `folders` (Landlock) and the system-call filter (seccomp),
// each as far as the kernel offers it. The caller must hold no descriptor it may not keep.
void sealHelper(const std::vector<std::string>& folders);
