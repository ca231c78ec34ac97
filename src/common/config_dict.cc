#include "common/config_dict.h"

namespace velmora {

const std::string* ConfigDict::Find(std::string_view key) const {
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : &items_[it->second].second;
}

std::optional<std::string> ConfigDict::Get(std::string_view key) const {
  if (const std::string* v = Find(key)) return *v;
  return std::nullopt;
}

void ConfigDict::Set(std::string key, std::string value) {
  auto it = index_.find(std::string_view(key));
  if (it != index_.end()) {
    items_[it->second].second = std::move(value);
    return;
  }
  index_.emplace(key, items_.size());
  items_.emplace_back(std::move(key), std::move(value));
}

bool ConfigDict::Erase(std::string_view key) {
  auto it = index_.find(key);
  if (it == index_.end()) return false;
  size_t pos = it->second;
  index_.erase(it);
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(pos));
  for (auto& entry : index_)
    if (entry.second > pos) --entry.second;
  return true;
}

void ConfigDict::Clear() {
  items_.clear();
  index_.clear();
}

void ConfigDict::Reserve(size_t n) {
  items_.reserve(n);
  index_.reserve(n);
}

bool ConfigDict::operator==(const ConfigDict& other) const { return items_ == other.items_; }

}  // namespace velmora
