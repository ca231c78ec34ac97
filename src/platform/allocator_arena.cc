// Linked into each program that allocates through mimalloc (see
// cmake/VelmoraAllocator.cmake).
//
// Left to itself, mimalloc hands a freed large block (a dictionary's item
// table, a big file's text) straight back to the system, and the next large
// block faults in every page afresh; on a virtual machine a fault costs tens
// of microseconds, which doubled the time to read a 10 MB settings file. An
// arena reserved at start serves such blocks and takes them back, so their
// pages stay mapped. The system backs the arena's pages only once they are
// touched: the reservation costs address space, not memory.
#include <mimalloc.h>

#include <cstddef>

namespace {

constexpr size_t kArenaBytes = size_t{256} << 20;

[[maybe_unused]] const bool kArenaReserved = [] {
  return mi_reserve_os_memory(kArenaBytes, /*commit=*/true, /*allow_large=*/false) == 0;
}();

}  // namespace
