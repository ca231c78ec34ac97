/*
 * Keeps the pairs in a vector in insertion order and finds a key by scanning while there are few,
 * or through a hash index of positions once there are more. The index is filled lazily: AppendNew
 * only extends the vector, and the next Lookup enters whatever lies beyond indexed_ before it
 * probes. The const lookups may therefore write the index, so threads sharing one dictionary need
 * a lock even for reading.
 */
#include "common/config_dict.h"

#include <algorithm>
#include <utility>

namespace velmora {

ConfigDict::ConfigDict(ConfigDict&& other) noexcept
    : items_(std::move(other.items_)),
      index_(std::move(other.index_)),
      indexed_(std::exchange(other.indexed_, 0)) {
  other.Clear();
}

ConfigDict& ConfigDict::operator=(ConfigDict&& other) noexcept {
  // Without this test a self-move would reach Clear and lose the contents.
  if (this != &other) {
    items_ = std::move(other.items_);
    index_ = std::move(other.index_);
    indexed_ = std::exchange(other.indexed_, 0);
    other.Clear();
  }
  return *this;
}

void ConfigDict::IndexRest() const {
  // Room for all entries up front: no Insert below regrows the table, so the prefetched slots stay
  // the ones used.
  index_.Reserve(items_.size());
  // A large table is far out of cache: each key is hashed a few entries
  // ahead of its insertion and its slot asked for meanwhile, so that the
  // misses overlap instead of coming one after another.
  constexpr size_t kAhead = 8;
  uint32_t ahead[kAhead];
  const size_t end = items_.size();
  const auto hash_ahead = [&](size_t pos) {
    ahead[pos % kAhead] = HashBytes(items_[pos].first);
    index_.Prefetch(ahead[pos % kAhead]);
  };
  for (size_t pos = indexed_; pos < std::min(end, indexed_ + kAhead); ++pos) hash_ahead(pos);
  for (; indexed_ < end; ++indexed_) {
    // Must be read before hash_ahead reuses the cell: entries 3 and 11 both live in ahead[3].
    const uint32_t hash = ahead[indexed_ % kAhead];
    if (indexed_ + kAhead < end) hash_ahead(indexed_ + kAhead);
    index_.Insert(hash, indexed_);
  }
}

std::optional<size_t> ConfigDict::Position(std::string_view key) const {
  if (!UsesIndex()) {
    for (size_t pos = 0; pos < items_.size(); ++pos)
      if (items_[pos].first == key) return pos;
    return std::nullopt;
  }
  return Lookup(key, HashBytes(key));
}

std::optional<size_t> ConfigDict::Lookup(std::string_view key, uint32_t hash) const {
  // Besides AppendNew, crossing the limit leads here: the ninth Set still appends by scanning, and
  // the next lookup indexes all nine entries.
  if (indexed_ < items_.size()) IndexRest();
  return index_.Find(hash, [&](size_t pos) { return items_[pos].first == key; });
}

const std::string* ConfigDict::Find(std::string_view key) const {
  const std::optional<size_t> pos = Position(key);
  return pos ? &items_[*pos].second : nullptr;
}

std::optional<std::string> ConfigDict::Get(std::string_view key) const {
  if (const std::string* v = Find(key)) return *v;
  return std::nullopt;
}

void ConfigDict::Set(std::string key, std::string value) {
  if (!UsesIndex()) {
    if (const std::optional<size_t> pos = Position(key)) items_[*pos].second = std::move(value);
    else items_.emplace_back(std::move(key), std::move(value));
    return;
  }
  const uint32_t hash = HashBytes(key);
  if (const std::optional<size_t> pos = Lookup(key, hash)) {
    items_[*pos].second = std::move(value);
    return;
  }
  items_.emplace_back(std::move(key), std::move(value));
  // Lookup has already caught the index up, so this entry is the only one missing.
  index_.Insert(hash, items_.size() - 1);
  indexed_ = items_.size();
}

void ConfigDict::AppendNew(std::string key, std::string value) {
  items_.emplace_back(std::move(key), std::move(value));
}

bool ConfigDict::Erase(std::string_view key) {
  if (!UsesIndex()) {
    const std::optional<size_t> pos = Position(key);
    if (!pos) return false;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(*pos));
    return true;
  }
  const uint32_t hash = HashBytes(key);
  const std::optional<size_t> pos = Lookup(key, hash);
  if (!pos) return false;
  // Lowers later positions by one in the index, as the vector's erase does next: with position 3
  // gone, entry 4 becomes 3 in both.
  index_.Erase(hash, *pos);
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(*pos));
  indexed_ = items_.size();
  return true;
}

void ConfigDict::Clear() {
  items_.clear();
  // Drops the capacity to 0, which returns lookups to scanning.
  index_.Clear();
  indexed_ = 0;
}

void ConfigDict::Reserve(size_t n) { items_.reserve(n); }

bool ConfigDict::operator==(const ConfigDict& other) const { return items_ == other.items_; }

}  // namespace velmora
