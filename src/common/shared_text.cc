/*
 * Stores a short text inside the object and a longer one in a single reference-counted block,
 * freed with its last reference.
 */
#include "common/shared_text.h"

#include <new>

#include "common/block_cache.h"

namespace velmora {

SharedText::SharedText(std::string_view bytes) {
  if (bytes.size() <= kInlineSize) {
    if (!bytes.empty()) std::memcpy(rep_, bytes.data(), bytes.size());
    rep_[kTag] = static_cast<unsigned char>(bytes.size());
    return;
  }
  void* memory = AllocateSmallBlock(sizeof(Block) + bytes.size());
  Block* block = new (memory) Block{{1}, bytes.size()};
  std::memcpy(reinterpret_cast<char*>(block + 1), bytes.data(), bytes.size());
  std::memcpy(rep_, &block, sizeof block);
  rep_[kTag] = kBlockTag;
}

void SharedText::Release() noexcept {
  Block* block = GetBlock();
  // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
  if (block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    // Read before the destructor ends the header's lifetime.
    const size_t size = sizeof(Block) + block->size;
    block->~Block();
    FreeSmallBlock(block, size);
  }
}

}  // namespace velmora
