// The client index (ClientIndex): code name -> (id, full, guid, plist), in
// the order the records were stored; the bytes of the index file that holds
// one; and its conversion to and from the Value that the file's pickle holds
// (a dict of byte-string keys and 4-tuples of three byte strings and a list
// of byte strings).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/value.h"

namespace velmora::clients {

struct ClientRecord {
  std::string id;    // client.clientid, letter case as in the file
  std::string full;  // client.fullname, unmasked
  std::string guid;  // client.xguid, or "Unknown"
  std::vector<std::string> plist;  // of "SMR", "AT", "EXP", in that order
  bool operator==(const ClientRecord&) const = default;
};

class ClientIndex {
 public:
  using Item = std::pair<std::string, ClientRecord>;

  // Stores `record` under `code`; an existing entry is replaced in place (it
  // keeps its position), as in a Python dictionary.
  void Set(std::string code, ClientRecord record);
  // The record stored under `code` (exact bytes), or nullptr.
  const ClientRecord* Find(std::string_view code) const;
  void Reserve(size_t n);

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const std::vector<Item>& items() const { return items_; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  // Same entries in the same order.
  bool operator==(const ClientIndex& other) const { return items_ == other.items_; }

 private:
  friend ClientIndex DecodeClientIndex(std::string bytes);
  // Position of `code` (whose hash is `hash`) in items_, or items_.size().
  size_t Position(std::string_view code, uint32_t hash) const;
  // Appends an entry whose code is not in the index yet.
  void Append(std::string code, ClientRecord record, uint32_t hash);
  // Makes slots_ cover every entry, with room to grow.
  void Rehash(size_t slot_count) const;

  std::vector<Item> items_;
  // Open addressing over items_: (32-bit hash << 32) | (position + 1), 0 for
  // a free slot, so that a probe rarely touches an entry. A client index
  // holds tens of thousands of entries, and a map of its own key copies
  // would double the allocations of loading one. Built on the first lookup:
  // an index read from its file is mostly listed, not searched.
  mutable std::vector<uint64_t> slots_;
};

// The index file's bytes (pickle protocol 1, the form pickle::EncodeIndex
// writes) for `index`. Throws pickle::EncodeError only for a text of 4 GB.
std::string EncodeClientIndex(const ClientIndex& index);

// The index held by an index file's bytes, read through the compact table
// of pickle/index_table.h. Throws pickle::DecodeError (naming opcode and
// offset, or the entry) for a stream that is not a client index.
ClientIndex DecodeClientIndex(std::string bytes);

// The Value form that pickle::EncodeIndex writes: every text a byte string.
Value IndexToValue(const ClientIndex& index);

// The index held by a decoded index file. Byte and Unicode texts are both
// taken as they are stored; records may be tuples or lists. Throws
// clients::Error, naming the entry, for any other shape.
ClientIndex IndexFromValue(const Value& value);

}  // namespace velmora::clients
