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
#include <utility>
#include <vector>

#include "common/hash_index.h"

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
  // Position of `key`, or nothing.
  std::optional<size_t> Position(std::string_view key) const;
  // The same through the index, for a key whose hash is `hash`.
  std::optional<size_t> Lookup(std::string_view key, uint32_t hash) const;
  // Whether lookups go through index_ (beyond a handful of entries, or
  // once the index has been built).
  bool UsesIndex() const { return index_.capacity() != 0 || items_.size() > kLinearSearch; }
  // Enters the entries appended since the last lookup.
  void IndexRest() const;

  // Dictionaries of up to this many entries (a client file, a lastset file)
  // are searched entry by entry, without an index.
  static constexpr size_t kLinearSearch = 8;

  std::vector<Item> items_;
  // Keys by hash, without copying them: a 10 MB file gives a few hundred
  // thousand keys, which a node-based map would chase through memory (and
  // allocate and free one by one). Entries appended by AppendNew are entered
  // on the next lookup, all in one pass; indexed_ counts those entered.
  mutable HashIndex index_;
  mutable size_t indexed_ = 0;
};

}  // namespace velmora
