// Memory for the small blocks that values are made of: tuples, texts too
// long to be held in place, the headers of lists and dictionaries.
//
// A block freed here is kept for the next block of its size class, per
// thread, as CPython keeps freed tuples, lists and dictionaries: a decoded
// schema is freed and made again whole, hundreds of blocks of a few sizes
// at a time, far more than the system allocator's own per-thread cache
// holds (glibc keeps seven blocks of a size; the rest go through its slower
// bins). What one thread keeps is capped (kMaxKeptBytes);
// blocks above the cap or larger than kMaxCachedSize go back to the system
// at once, and a thread's kept blocks go back when it ends. Under a
// sanitizer nothing is kept, so that every use after free is seen.
//
//   void* p = AllocateSmallBlock(136);   // a tuple of three items
//   FreeSmallBlock(p, 136);              // the same size it was made with
#pragma once

#include <cstddef>

namespace velmora {

inline constexpr size_t kMaxCachedSize = 512;
inline constexpr size_t kMaxKeptBytes = size_t{2} << 20;
// Whether freed blocks are kept at all (not under a sanitizer).
extern const bool kBlocksKept;

// A block of at least `size` bytes, aligned for any ordinary type. Throws
// std::bad_alloc.
void* AllocateSmallBlock(size_t size);
// Frees a block from AllocateSmallBlock(size), on any thread.
void FreeSmallBlock(void* block, size_t size) noexcept;
// The bytes the calling thread keeps now.
size_t KeptBlockBytes();

}  // namespace velmora
