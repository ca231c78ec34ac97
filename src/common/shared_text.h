// SharedText: an immutable byte text whose copies share their bytes.
//
// A text of up to kInlineSize bytes is held in place; a longer one lives in a
// block that also holds its size and its count of references, so copying it
// copies a pointer. Texts are copied far more often than they are made: a
// pickle hands each memoised name out again and again, and every dictionary
// key and schema field is a copy of one.
//
//   SharedText a("a text longer than thirty bytes, shared");
//   SharedText b = a;   // the same block, one more reference
//   b.view();           // "a text longer than thirty bytes, shared"
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace velmora {

class SharedText {
 public:
  static constexpr size_t kInlineSize = 30;

  SharedText() noexcept { rep_[kTag] = 0; }
  explicit SharedText(std::string_view bytes);
  SharedText(const SharedText& other) noexcept {
    std::memcpy(rep_, other.rep_, sizeof rep_);
    if (IsBlock()) GetBlock()->refs.fetch_add(1, std::memory_order_relaxed);
  }
  SharedText(SharedText&& other) noexcept {
    std::memcpy(rep_, other.rep_, sizeof rep_);
    other.rep_[kTag] = 0;
  }
  SharedText& operator=(SharedText other) noexcept {
    std::swap(rep_, other.rep_);
    return *this;
  }
  ~SharedText() {
    if (IsBlock()) Release();
  }

  std::string_view view() const noexcept {
    if (!IsBlock()) return {reinterpret_cast<const char*>(rep_), rep_[kTag]};
    const Block* block = GetBlock();
    return {reinterpret_cast<const char*>(block + 1), block->size};
  }
  size_t size() const noexcept { return IsBlock() ? GetBlock()->size : rep_[kTag]; }
  bool operator==(const SharedText& other) const noexcept { return view() == other.view(); }

 private:
  // A long text's block: this header, then its bytes.
  struct Block {
    std::atomic<size_t> refs;
    size_t size;
  };
  // rep_ holds the bytes and, in its last byte, their count; or a Block
  // pointer and kBlockTag there.
  static constexpr size_t kTag = 31;
  static constexpr unsigned char kBlockTag = 0xFF;

  bool IsBlock() const noexcept { return rep_[kTag] == kBlockTag; }
  Block* GetBlock() const noexcept {
    Block* block;
    std::memcpy(&block, rep_, sizeof block);
    return block;
  }
  void Release() noexcept;

  alignas(8) unsigned char rep_[32];
};

}  // namespace velmora
