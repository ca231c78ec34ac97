// ConfigDict: the INI store's flat dictionary, an insertion-ordered map from
// byte string to byte string ("section.option" -> value; "__filename" and other
// keys without a dot live in memory only). Contents are bytes, never decoded.
//
//   ConfigDict d;
//   d.Set("client.clientid", "jdoe");
//   d.Get("client.clientid");   // "jdoe"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

class ConfigDict {
 public:
  using Item = std::pair<std::string, std::string>;

  ConfigDict() = default;
  ConfigDict(const ConfigDict&) = default;
  ConfigDict& operator=(const ConfigDict&) = default;
  // A moved-from dictionary is empty.
  ConfigDict(ConfigDict&& other) noexcept;
  ConfigDict& operator=(ConfigDict&& other) noexcept;

  // Value of `key`, or nothing.
  const std::string* Find(std::string_view key) const;
  std::optional<std::string> Get(std::string_view key) const;
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }
  // Replaces the value in place when the key exists (it keeps its position),
  // otherwise appends.
  void Set(std::string key, std::string value);
  // Appends without looking for the key: only for a key known not to be in
  // the dictionary (a reader that knows its keys are distinct).
  void AppendNew(std::string key, std::string value);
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
  // The slot of `key` (whose hash is `hash`), or the free slot where it
  // belongs.
  size_t Probe(std::string_view key, uint32_t hash) const;
  // Rebuilds slots_ for `n` entries at most half full.
  void Rehash(size_t n) const;
  // Brings slots_ up to date with items_.
  void Index() const {
    if (indexed_ < items_.size()) IndexRest();
  }
  void IndexRest() const;

  std::vector<Item> items_;
  // Open addressing over items_: (32-bit hash << 32) | (position + 1), 0 for
  // a free slot, at most half full. Keys are not copied, and a probe rarely
  // touches an entry: a 10 MB file gives a few hundred thousand keys, which
  // a node-based map would chase through memory (and allocate and free one
  // by one). Entries appended by AppendNew are entered on the next lookup,
  // all in one pass; indexed_ counts the entries entered so far. A small
  // dictionary has no table: it is searched entry by entry.
  mutable std::vector<uint64_t> slots_;
  mutable size_t indexed_ = 0;
};

}  // namespace velmora
