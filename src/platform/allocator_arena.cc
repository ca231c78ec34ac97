// Linked into each program that allocates through mimalloc (see
// cmake/VelmoraAllocator.cmake).
//
// Left to itself, mimalloc hands a freed large block (a dictionary's item
// table, a big file's text) straight back to the system, and the next large
// block faults in every page afresh; on a virtual machine a fault costs tens
// of microseconds, which doubled the time to read a 10 MB settings file. An
// arena reserved at start serves such blocks and takes them back, so their
// pages stay mapped. Linux backs the arena's pages only once they are
// touched, so there the reservation costs address space, not memory; Windows
// would charge committed pages to the page file at once, so there the arena
// is only reserved and mimalloc commits what it hands out.
#include <mimalloc.h>

#include <cstddef>

namespace {

constexpr size_t kArenaBytes = size_t{256} << 20;
#ifdef _WIN32
constexpr bool kCommitAtOnce = false;
#else
constexpr bool kCommitAtOnce = true;
#endif

[[maybe_unused]] const bool kArenaReserved = [] {
  return mi_reserve_os_memory(kArenaBytes, kCommitAtOnce, /*allow_large=*/false) == 0;
}();

}  // namespace
