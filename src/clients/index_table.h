// The client index file (`Clients.index`) decoded into a compact table
// instead of a Value: code name -> (id, full name, guid, protocol classes).
//
// Listing clients reads this file on every start of the chooser, and the
// index of a large practice holds 100,000 clients, so the table keeps every
// text in one buffer (the stream itself when it can) and a fixed-size record
// per entry, instead of a few heap objects per client. It is read with the
// rules of the general reader (pickle/pickle.h): whatever pickle::Decode
// refuses, Decode refuses with the same error.
//
//   IndexTable index = IndexTable::Decode(std::move(bytes));
//   for (size_t i = 0; i < index.size(); ++i) Show(index.Key(i), index.Full(i));
//   std::string again = index.Encode();
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/hash_index.h"
#include "common/value.h"
#include "pickle/pickle.h"

namespace velmora::clients {

class IndexTable {
 public:
  IndexTable() = default;

  // Entries in the order of the dictionary (a repeated key keeps its first
  // place and takes the last record, as in Python).
  size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  std::string_view Key(size_t i) const { return View(records_[i].key); }
  std::string_view Id(size_t i) const { return View(records_[i].id); }
  std::string_view Full(size_t i) const { return View(records_[i].full); }
  std::string_view Guid(size_t i) const { return View(records_[i].guid); }
  size_t ClassCount(size_t i) const { return records_[i].class_count; }
  std::string_view ClassCode(size_t i, size_t k) const {
    return View(classes_[records_[i].first_class + k]);
  }
  // Position of the entry with exactly these key bytes, or nothing.
  std::optional<size_t> Find(std::string_view key) const;

  // Appends an entry, or replaces the record of an existing key in place.
  void Set(std::string_view key, std::string_view id, std::string_view full, std::string_view guid,
           const std::vector<std::string_view>& classes);

  // The Value form (pickle::EncodeIndex): a dict of Bytes keys and tuples
  // (Bytes, Bytes, Bytes, list of Bytes).
  Value ToValue() const;
  // The table of a decoded index Value. Keys and texts may be byte or Unicode
  // texts (taken as their bytes, UTF-8 for Unicode, so a byte key and a
  // Unicode key of the same bytes become one entry), records and class lists
  // tuples or lists. Throws pickle::DecodeError ("not a client index: ...")
  // naming the entry for any other shape.
  static IndexTable FromValue(const Value& index);

  // Decodes a client index file. Streams of the usual form (the writer's,
  // and those of memoising protocol 1 picklers) are read straight into the
  // table; any other stream goes through pickle::Decode and FromValue.
  // Throws pickle::DecodeError for every stream pickle::Decode refuses and
  // for a decoded object that is not a client index.
  // The table keeps `bytes` (shared) and views its texts in place.
  static IndexTable Decode(std::shared_ptr<const std::string> bytes);
  static IndexTable Decode(std::string bytes);

  // The index file's bytes (pickle::IndexWriter): the same bytes as
  // pickle::EncodeIndex of ToValue(). Throws pickle::EncodeError for a text of
  // 2 GiB or more.
  std::string Encode() const;

 private:
  friend class FastIndexReader;
  struct Span {
    uint32_t offset = 0;
    uint32_t length = 0;
  };
  struct Record {
    Span key, id, full, guid;
    uint32_t first_class = 0;
    uint32_t class_count = 0;
  };
  // Offsets below the stream's size are into the stream, the others into texts_.
  std::string_view View(Span s) const {
    return s.offset < base_.size() ? base_.substr(s.offset, s.length)
                                   : std::string_view(texts_).substr(s.offset - base_.size(), s.length);
  }
  Span Keep(std::string_view text);  // appends to texts_
  // Throws DecodeError for a record field longer than the longest a real one
  // may be (see index_table.cc).
  void CheckFieldSizes() const;
  std::optional<size_t> Find(std::string_view key, uint32_t key_hash) const;
  // Stores a record whose texts already lie in the stream or texts_; a key
  // stored before keeps its place and takes the new record.
  void SetRecord(const Record& record, uint32_t key_hash);

  // The stream that the fast path read: its texts are used where they lie.
  std::shared_ptr<const std::string> stream_;
  std::string_view base_;  // *stream_, or empty
  std::string texts_;      // the texts stored by Set
  std::vector<Record> records_;
  std::vector<Span> classes_;
  HashIndex index_;  // records_ by key
};

}  // namespace velmora::clients
