#include "common/block_cache.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_KEEP_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define VELMORA_KEEP_BLOCKS 0
#endif
#endif
#ifndef VELMORA_KEEP_BLOCKS
#define VELMORA_KEEP_BLOCKS 1
#endif

namespace velmora {

const bool kBlocksKept = VELMORA_KEEP_BLOCKS != 0;

namespace {

// Size classes of 16 bytes: class c holds blocks of (c + 1) * 16 bytes.
constexpr size_t kGranule = 16;
constexpr size_t kClasses = kMaxCachedSize / kGranule;

size_t ClassOf(size_t size) { return size == 0 ? 0 : (size - 1) / kGranule; }
size_t ClassSize(size_t c) { return (c + 1) * kGranule; }

#if VELMORA_KEEP_BLOCKS

struct KeptBlock {
  KeptBlock* next;
};

// Plain data, so that it stays usable while the thread's other objects are
// destroyed: a value freed then goes to the system (closed).
struct Kept {
  KeptBlock* head[kClasses];
  size_t bytes;
  bool registered;  // the drain below is set up for this thread
  bool closed;      // the thread is ending: nothing more is kept
};
thread_local Kept kept;

// Gives the thread's kept blocks back when it ends.
struct Drain {
  bool armed = false;
  ~Drain() {
    kept.closed = true;
    for (size_t c = 0; c < kClasses; ++c) {
      while (KeptBlock* block = kept.head[c]) {
        kept.head[c] = block->next;
        ::operator delete(block);
      }
    }
    kept.bytes = 0;
  }
};
thread_local Drain drain;

#endif

}  // namespace

void* AllocateSmallBlock(size_t size) {
  if (size > kMaxCachedSize) return ::operator new(size);
  const size_t c = ClassOf(size);
#if VELMORA_KEEP_BLOCKS
  if (KeptBlock* block = kept.head[c]) {
    kept.head[c] = block->next;
    kept.bytes -= ClassSize(c);
    return block;
  }
#endif
  // The whole class size, so that the block can serve any size of its class.
  return ::operator new(ClassSize(c));
}

void FreeSmallBlock(void* block, size_t size) noexcept {
  if (size > kMaxCachedSize) {
    ::operator delete(block);
    return;
  }
#if VELMORA_KEEP_BLOCKS
  const size_t c = ClassOf(size);
  if (!kept.closed && kept.bytes + ClassSize(c) <= kMaxKeptBytes) {
    if (!kept.registered) {
      kept.registered = true;
      drain.armed = true;  // sets it up, so that it runs when the thread ends
    }
    auto* kept_block = static_cast<KeptBlock*>(block);
    kept_block->next = kept.head[c];
    kept.head[c] = kept_block;
    kept.bytes += ClassSize(c);
    return;
  }
#endif
  ::operator delete(block);
}

size_t KeptBlockBytes() {
#if VELMORA_KEEP_BLOCKS
  return kept.bytes;
#else
  return 0;
#endif
}

}  // namespace velmora
