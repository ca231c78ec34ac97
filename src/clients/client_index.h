// The client index (ClientIndex): code name -> (id, full, guid, plist), in
// the order the records were stored; the bytes of the index file that holds
// one; and its conversion to and from the Value that the file's pickle holds
// (a dict of byte-string keys and 4-tuples of three byte strings and a list
// of byte strings).
//
// The index of a large practice holds 100,000 clients and is read on every
// start of the chooser, so it is kept as the compact table the index file
// decodes into (index_table.h): every text in one buffer, and entries
// that are views into it rather than a few heap objects per client.
//
//   for (const ClientIndex::Entry& e : index) Show(e.code(), e.full());
//   if (std::optional<ClientRecord> r = index.Find("jdoe")) Use(r->guid);
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/value.h"
#include "clients/index_table.h"

namespace velmora::clients {

// One client's record, owning its texts: what a scan builds and Find gives.
struct ClientRecord {
  std::string id;    // client.clientid, letter case as in the file
  std::string full;  // client.fullname, unmasked
  std::string guid;  // client.xguid, or "Unknown"
  std::vector<std::string> plist;  // of "SMR", "AT", "EXP", in that order
  bool operator==(const ClientRecord&) const = default;
};

class ClientIndex {
 public:
  // The protocol classes of one entry, viewed in place.
  class ClassCodes {
   public:
    class iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = std::string_view;
      using difference_type = std::ptrdiff_t;
      using pointer = void;
      using reference = std::string_view;
      iterator() = default;
      std::string_view operator*() const { return table_->ClassCode(entry_, k_); }
      iterator& operator++() { ++k_; return *this; }
      iterator operator++(int) { iterator old = *this; ++k_; return old; }
      bool operator==(const iterator& other) const { return k_ == other.k_; }

     private:
      friend class ClassCodes;
      iterator(const IndexTable* table, size_t entry, size_t k)
          : table_(table), entry_(entry), k_(k) {}
      const IndexTable* table_ = nullptr;
      size_t entry_ = 0, k_ = 0;
    };
    size_t size() const { return table_->ClassCount(entry_); }
    bool empty() const { return size() == 0; }
    std::string_view operator[](size_t k) const { return table_->ClassCode(entry_, k); }
    iterator begin() const { return {table_, entry_, 0}; }
    iterator end() const { return {table_, entry_, size()}; }
    bool Contains(std::string_view code) const;

   private:
    friend class ClientIndex;
    ClassCodes(const IndexTable* table, size_t entry) : table_(table), entry_(entry) {}
    const IndexTable* table_;
    size_t entry_;
  };

  // One entry, viewed in place: valid while the index lives unchanged.
  class Entry {
   public:
    std::string_view code() const { return table_->Key(i_); }
    std::string_view id() const { return table_->Id(i_); }
    std::string_view full() const { return table_->Full(i_); }
    std::string_view guid() const { return table_->Guid(i_); }
    ClassCodes plist() const { return {table_, i_}; }
    ClientRecord record() const;  // a copy

   private:
    friend class ClientIndex;
    Entry(const IndexTable* table, size_t i) : table_(table), i_(i) {}
    const IndexTable* table_;
    size_t i_;
  };

  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Entry;
    iterator() = default;
    Entry operator*() const { return {table_, i_}; }
    iterator& operator++() { ++i_; return *this; }
    iterator operator++(int) { iterator old = *this; ++i_; return old; }
    bool operator==(const iterator& other) const { return i_ == other.i_; }

   private:
    friend class ClientIndex;
    iterator(const IndexTable* table, size_t i) : table_(table), i_(i) {}
    const IndexTable* table_ = nullptr;
    size_t i_ = 0;
  };

  ClientIndex() = default;
  explicit ClientIndex(IndexTable table) : table_(std::move(table)) {}

  // Stores `record` under `code`; an existing entry is replaced in place (it
  // keeps its position), as in a Python dictionary.
  void Set(std::string_view code, const ClientRecord& record);
  // A copy of the record stored under `code` (exact bytes), or nothing.
  std::optional<ClientRecord> Find(std::string_view code) const;

  size_t size() const { return table_.size(); }
  bool empty() const { return table_.empty(); }
  Entry operator[](size_t i) const { return {&table_, i}; }
  iterator begin() const { return {&table_, 0}; }
  iterator end() const { return {&table_, size()}; }
  const IndexTable& table() const { return table_; }
  // Same entries in the same order.
  bool operator==(const ClientIndex& other) const;

 private:
  IndexTable table_;
};

// The index file's bytes (pickle protocol 1, the form pickle::EncodeIndex
// writes) for `index`. Throws pickle::EncodeError only for a text of 4 GB.
std::string EncodeClientIndex(const ClientIndex& index);

// The index held by an index file's bytes. Throws pickle::DecodeError
// (naming opcode and offset, or the entry) for a stream that is not a
// client index.
// The index keeps `bytes` (shared) and views its texts in place.
ClientIndex DecodeClientIndex(std::shared_ptr<const std::string> bytes);
ClientIndex DecodeClientIndex(std::string bytes);

// The Value form that pickle::EncodeIndex writes: every text a byte string.
Value IndexToValue(const ClientIndex& index);

// The index held by a decoded index file. Byte and Unicode texts are both
// taken as they are stored; records may be tuples or lists. Throws
// clients::Error, naming the entry, for any other shape.
ClientIndex IndexFromValue(const Value& value);

}  // namespace velmora::clients
