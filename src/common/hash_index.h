// HashIndex: finds entries by key in a sequence that its owner keeps (a
// vector in insertion order), without copying the keys. The owner stores the
// entries; the index stores, per entry, the key's 32-bit hash and the
// entry's position, in an open-addressing table with linear probing that is
// never more than half full. A probe compares stored hashes first, so it
// touches an entry only when the hashes agree.
//
//   std::vector<std::string> names;          // the owner's entries
//   HashIndex index;
//   auto same = [&](size_t pos) { return names[pos] == key; };
//   if (auto pos = index.Find(HashBytes(key), same)) ...;   // found
//   else { names.push_back(key); index.Insert(HashBytes(key), names.size() - 1); }
//
// Positions are below 2^32 - 1. The index does not know the keys: an owner
// that enters a key without looking it up first may enter it twice, and
// which of the two Find then returns is not fixed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// The hash of a byte string, for every index of byte-string keys: eight
// bytes at a time, mixed by multiplication (keys here are mostly short
// names). Keyed by a seed drawn once per process, so that a hostile file
// cannot hold keys crafted to share one hash (which would make every look-up
// walk them all); the same bytes give the same hash within one process only.
uint32_t HashBytes(std::string_view bytes);

// A 64-bit word mixed with the same per-process seed (a bijection for that
// seed): the hash of a number, or of a combination of other hashes.
uint64_t HashWord(uint64_t word);

class HashIndex {
 public:
  HashIndex() = default;
  HashIndex(const HashIndex&) = default;
  HashIndex& operator=(const HashIndex&) = default;
  // A moved-from index is empty.
  HashIndex(HashIndex&& other) noexcept
      : slots_(std::move(other.slots_)), count_(std::exchange(other.count_, 0)) {
    other.slots_.clear();
  }
  HashIndex& operator=(HashIndex&& other) noexcept {
    if (this != &other) {
      slots_ = std::move(other.slots_);
      count_ = std::exchange(other.count_, 0);
      other.slots_.clear();
    }
    return *this;
  }

  // Whether the index holds no entry (it may still hold room for some).
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }
  // Number of slots (0, or a power of two of at least 16).
  size_t capacity() const { return slots_.size(); }
  // The most slots that one successful Find visits (0 when empty): how far
  // the worst entry stands from its home slot, plus one. Costs one pass.
  size_t LongestProbe() const;

  // Forgets every entry and gives the table's memory back.
  void Clear() {
    slots_.clear();
    slots_.shrink_to_fit();
    count_ = 0;
  }

  // Makes room for `n` entries without regrowing; keeps what is entered.
  void Reserve(size_t n);

  // The position of an entry entered under `hash` for which
  // `is_key(position)` holds, or nothing. `is_key` is asked only about
  // entries entered under `hash`.
  template <typename IsKey>
  std::optional<size_t> Find(uint32_t hash, IsKey&& is_key) const {
    if (slots_.empty()) return std::nullopt;
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const uint64_t slot = slots_[i];
      if (slot == 0) return std::nullopt;
      if (static_cast<uint32_t>(slot >> 32) == hash && is_key(Position(slot)))
        return Position(slot);
    }
  }

  // Asks the processor for the slot where a probe for `hash` starts, for an
  // owner that will look `hash` up after other work (a bulk load reading its
  // next record); changes nothing. Address arithmetic rather than slots_[...]:
  // valid for an empty index too (a prefetch never faults), and GCC drops a
  // prefetch that sits behind a branch.
  void Prefetch(uint32_t hash) const {
#if defined(__GNUC__)
    const uintptr_t base = reinterpret_cast<uintptr_t>(slots_.data());
    __builtin_prefetch(reinterpret_cast<const void*>(base + (hash & (slots_.size() - 1)) * sizeof(uint64_t)));
#else
    (void)hash;
#endif
  }

  // Enters the entry at `position` under `hash`; grows as needed.
  void Insert(uint32_t hash, size_t position) {
    if (2 * (count_ + 1) > slots_.size()) Reserve(count_ + 1);
    Place(hash, position);
    ++count_;
  }

  // Removes the entry at `position` (entered under `hash`) and, as when the
  // owner erases it from its vector, moves every later position down by one.
  // Returns whether it was entered. Costs one pass over the slots.
  bool Erase(uint32_t hash, size_t position);

 private:
  static size_t Position(uint64_t slot) { return static_cast<uint32_t>(slot) - 1; }
  void Place(uint32_t hash, size_t position) {
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = (static_cast<uint64_t>(hash) << 32) | (position + 1);
  }

  // (hash << 32) | (position + 1); 0 marks a free slot.
  std::vector<uint64_t> slots_;
  size_t count_ = 0;
};

}  // namespace velmora
