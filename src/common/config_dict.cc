#include "common/config_dict.h"

#include <bit>
#include <functional>
#include <utility>

namespace velmora {

namespace {

// Dictionaries of up to this many entries (a client file, a lastset file)
// are searched one by one, without a table.
constexpr size_t kLinearSearch = 8;

uint32_t HashOf(std::string_view key) {
  uint64_t h = std::hash<std::string_view>()(key);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

void Place(std::vector<uint64_t>& slots, uint32_t hash, size_t position) {
  const size_t mask = slots.size() - 1;
  size_t i = hash & mask;
  while (slots[i] != 0) i = (i + 1) & mask;
  slots[i] = (static_cast<uint64_t>(hash) << 32) | (position + 1);
}

}  // namespace

ConfigDict::ConfigDict(ConfigDict&& other) noexcept
    : items_(std::move(other.items_)),
      slots_(std::move(other.slots_)),
      indexed_(std::exchange(other.indexed_, 0)) {
  other.Clear();
}

ConfigDict& ConfigDict::operator=(ConfigDict&& other) noexcept {
  if (this != &other) {
    items_ = std::move(other.items_);
    slots_ = std::move(other.slots_);
    indexed_ = std::exchange(other.indexed_, 0);
    other.Clear();
  }
  return *this;
}

size_t ConfigDict::Probe(std::string_view key, uint32_t hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    uint64_t slot = slots_[i];
    if (slot == 0) return i;
    if (static_cast<uint32_t>(slot >> 32) == hash &&
        items_[static_cast<uint32_t>(slot) - 1].first == key)
      return i;
  }
}

void ConfigDict::Rehash(size_t n) const {
  slots_.assign(std::bit_ceil(std::max<size_t>(16, 2 * n)), 0);
  for (size_t pos = 0; pos < indexed_; ++pos) Place(slots_, HashOf(items_[pos].first), pos);
}

void ConfigDict::IndexRest() const {
  if (2 * items_.size() > slots_.size()) Rehash(items_.size());
  for (; indexed_ < items_.size(); ++indexed_)
    Place(slots_, HashOf(items_[indexed_].first), indexed_);
}

const std::string* ConfigDict::Find(std::string_view key) const {
  if (items_.empty()) return nullptr;
  if (slots_.empty() && items_.size() <= kLinearSearch) {
    for (const Item& item : items_)
      if (item.first == key) return &item.second;
    return nullptr;
  }
  Index();
  uint64_t slot = slots_[Probe(key, HashOf(key))];
  return slot == 0 ? nullptr : &items_[static_cast<uint32_t>(slot) - 1].second;
}

std::optional<std::string> ConfigDict::Get(std::string_view key) const {
  if (const std::string* v = Find(key)) return *v;
  return std::nullopt;
}

void ConfigDict::Set(std::string key, std::string value) {
  if (slots_.empty() && items_.size() <= kLinearSearch) {
    for (Item& item : items_) {
      if (item.first == key) {
        item.second = std::move(value);
        return;
      }
    }
    items_.emplace_back(std::move(key), std::move(value));
    return;
  }
  Index();
  if (2 * (items_.size() + 1) > slots_.size()) Rehash(2 * (items_.size() + 1));
  uint32_t hash = HashOf(key);
  size_t i = Probe(key, hash);
  if (slots_[i] != 0) {
    items_[static_cast<uint32_t>(slots_[i]) - 1].second = std::move(value);
    return;
  }
  items_.emplace_back(std::move(key), std::move(value));
  slots_[i] = (static_cast<uint64_t>(hash) << 32) | items_.size();
  indexed_ = items_.size();
}

void ConfigDict::AppendNew(std::string key, std::string value) {
  items_.emplace_back(std::move(key), std::move(value));
}

bool ConfigDict::Erase(std::string_view key) {
  if (items_.empty()) return false;
  if (slots_.empty() && items_.size() <= kLinearSearch) {
    for (size_t i = 0; i < items_.size(); ++i) {
      if (items_[i].first == key) {
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
      }
    }
    return false;
  }
  Index();
  uint64_t slot = slots_[Probe(key, HashOf(key))];
  if (slot == 0) return false;
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(static_cast<uint32_t>(slot) - 1));
  // The entries after it moved: the slots are rebuilt (erasing is rare).
  indexed_ = 0;
  slots_.clear();
  Index();
  return true;
}

void ConfigDict::Clear() {
  items_.clear();
  slots_.clear();
  indexed_ = 0;
}

void ConfigDict::Reserve(size_t n) { items_.reserve(n); }

bool ConfigDict::operator==(const ConfigDict& other) const { return items_ == other.items_; }

}  // namespace velmora
