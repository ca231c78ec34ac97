#include "common/config_dict.h"

#include <bit>
#include <functional>

namespace velmora {

namespace {

uint32_t HashOf(std::string_view key) {
  uint64_t h = std::hash<std::string_view>()(key);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

}  // namespace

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

void ConfigDict::Rehash(size_t n) {
  slots_.assign(std::bit_ceil(std::max<size_t>(16, 2 * n)), 0);
  const size_t mask = slots_.size() - 1;
  for (size_t pos = 0; pos < items_.size(); ++pos) {
    uint32_t hash = HashOf(items_[pos].first);
    size_t i = hash & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = (static_cast<uint64_t>(hash) << 32) | (pos + 1);
  }
}

const std::string* ConfigDict::Find(std::string_view key) const {
  if (items_.empty()) return nullptr;
  uint64_t slot = slots_[Probe(key, HashOf(key))];
  return slot == 0 ? nullptr : &items_[static_cast<uint32_t>(slot) - 1].second;
}

std::optional<std::string> ConfigDict::Get(std::string_view key) const {
  if (const std::string* v = Find(key)) return *v;
  return std::nullopt;
}

void ConfigDict::Set(std::string key, std::string value) {
  if (2 * (items_.size() + 1) > slots_.size()) Rehash(2 * (items_.size() + 1));
  uint32_t hash = HashOf(key);
  size_t i = Probe(key, hash);
  if (slots_[i] != 0) {
    items_[static_cast<uint32_t>(slots_[i]) - 1].second = std::move(value);
    return;
  }
  items_.emplace_back(std::move(key), std::move(value));
  slots_[i] = (static_cast<uint64_t>(hash) << 32) | items_.size();
}

bool ConfigDict::Erase(std::string_view key) {
  if (items_.empty()) return false;
  uint64_t slot = slots_[Probe(key, HashOf(key))];
  if (slot == 0) return false;
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(static_cast<uint32_t>(slot) - 1));
  // The entries after it moved: the slots are rebuilt (erasing is rare).
  Rehash(items_.size());
  return true;
}

void ConfigDict::Clear() {
  items_.clear();
  slots_.clear();
}

void ConfigDict::Reserve(size_t n) {
  items_.reserve(n);
  if (2 * n > slots_.size()) Rehash(n);
}

bool ConfigDict::operator==(const ConfigDict& other) const { return items_ == other.items_; }

}  // namespace velmora
