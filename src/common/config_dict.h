// ConfigDict: the INI store's flat dictionary, an insertion-ordered map from
// byte string to byte string ("section.option" -> value; "__filename" and other
// keys without a dot live in memory only). Contents are bytes, never decoded.
//
//   ConfigDict d;
//   d.Set("client.clientid", "jdoe");
//   d.Get("client.clientid");   // "jdoe"
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora {

class ConfigDict {
 public:
  using Item = std::pair<std::string, std::string>;

  // Value of `key`, or nothing.
  const std::string* Find(std::string_view key) const;
  std::optional<std::string> Get(std::string_view key) const;
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }
  // Replaces the value in place when the key exists (it keeps its position),
  // otherwise appends.
  void Set(std::string key, std::string value);
  // Removes the key; returns whether it was there.
  bool Erase(std::string_view key);
  void Clear();
  void Reserve(size_t n);

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  // Pairs in insertion order.
  const std::vector<Item>& items() const { return items_; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  bool operator==(const ConfigDict& other) const;  // same pairs, same order

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::vector<Item> items_;
  std::unordered_map<std::string, size_t, Hash, std::equal_to<>> index_;
};

}  // namespace velmora
