#include "common/hash_index.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace velmora {

namespace {

uint64_t Load64(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

uint64_t Load32(const char* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// Drawn on first use, from the system's entropy source.
uint64_t Seed() {
  static const uint64_t seed = [] {
    std::random_device source;
    return (static_cast<uint64_t>(source()) << 32) ^ source();
  }();
  return seed;
}

}  // namespace

uint64_t HashWord(uint64_t word) {
  uint64_t h = (word ^ Seed()) * 0xBF58476D1CE4E5B9ull;
  h ^= h >> 31;
  h *= 0x94D049BB133111EBull;
  return h ^ (h >> 29);
}

uint32_t HashBytes(std::string_view bytes) {
  const char* p = bytes.data();
  const size_t n = bytes.size();
  uint64_t h = Seed() ^ 0x9E3779B97F4A7C15ull ^ n;
  // Whole words, the last one overlapping the one before when the length is
  // no multiple of eight (the length is in h already), so that no byte is
  // copied one at a time.
  uint64_t tail = 0;
  if (n > 8) {
    const char* last = p + n - 8;
    for (; p < last; p += 8) {
      h = (h ^ Load64(p)) * 0xBF58476D1CE4E5B9ull;
      h ^= h >> 29;
    }
    tail = Load64(last);
  } else if (n >= 4) {
    tail = Load32(p) | Load32(p + n - 4) << 32;
  } else if (n > 0) {
    tail = static_cast<uint8_t>(p[0]) | static_cast<uint64_t>(static_cast<uint8_t>(p[n / 2])) << 8 |
           static_cast<uint64_t>(static_cast<uint8_t>(p[n - 1])) << 16;
  }
  h = (h ^ tail) * 0x94D049BB133111EBull;
  h ^= h >> 31;
  return static_cast<uint32_t>((h * 0x9E3779B97F4A7C15ull) >> 32);
}

void HashIndex::Reserve(size_t n) {
  size_t size = 16;
  while (size < 2 * n) size *= 2;
  if (size <= slots_.size()) return;
  std::vector<uint64_t> old = std::move(slots_);
  slots_.assign(size, 0);
  for (uint64_t slot : old)
    if (slot != 0) Place(static_cast<uint32_t>(slot >> 32), Position(slot));
}

size_t HashIndex::LongestProbe() const {
  const size_t mask = slots_.size() - 1;
  size_t longest = 0;
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i] != 0) longest = std::max(longest, ((i - (static_cast<uint32_t>(slots_[i] >> 32) & mask)) & mask) + 1);
  return longest;
}

bool HashIndex::Erase(uint32_t hash, size_t position) {
  if (slots_.empty()) return false;
  const size_t mask = slots_.size() - 1;
  const uint64_t target = (static_cast<uint64_t>(hash) << 32) | (position + 1);
  size_t hole = hash & mask;
  while (slots_[hole] != target) {
    if (slots_[hole] == 0) return false;
    hole = (hole + 1) & mask;
  }
  // Backward-shift deletion: a later slot of the same run moves into the hole
  // when the hole lies between its home slot and where it stands, so that no
  // probe meets a free slot before the entry it looks for.
  for (size_t j = (hole + 1) & mask; slots_[j] != 0; j = (j + 1) & mask) {
    const size_t home = static_cast<uint32_t>(slots_[j] >> 32) & mask;
    if (((j - home) & mask) >= ((j - hole) & mask)) {
      slots_[hole] = slots_[j];
      hole = j;
    }
  }
  slots_[hole] = 0;
  --count_;
  for (uint64_t& slot : slots_)
    if (slot != 0 && Position(slot) > position) --slot;
  return true;
}

}  // namespace velmora
