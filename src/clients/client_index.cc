/*
 * Wraps the compact index table in client records and converts it to and from file bytes and
 * generic values. Reading and writing the bytes is left to the table, while IndexFromValue checks
 * a decoded value field by field and stores each record through Set. Lookups go the other way,
 * copying table views out into records that own their texts.
 */
#include "clients/client_index.h"

#include <algorithm>

#include "clients/error.h"
#include "common/text.h"

namespace velmora::clients {

bool ClientIndex::ClassCodes::Contains(std::string_view code) const {
  for (std::string_view c : *this)
    if (c == code) return true;
  return false;
}

ClientRecord ClientIndex::Entry::record() const {
  ClientRecord r{std::string(id()), std::string(full()), std::string(guid()), {}};
  // begin() and end() come from two temporary views, which is fine because the iterators hold the
  // table pointer themselves and compare by position only.
  r.plist.assign(plist().begin(), plist().end());
  return r;
}

void ClientIndex::Set(std::string_view code, const ClientRecord& record) {
  // These views borrow from `record`, which outlives the call to the table.
  std::vector<std::string_view> classes(record.plist.begin(), record.plist.end());
  table_.Set(code, record.id, record.full, record.guid, classes);
}

std::optional<ClientRecord> ClientIndex::Find(std::string_view code) const {
  std::optional<size_t> at = table_.Find(code);
  if (!at) return std::nullopt;
  // The copy stays valid when the index later changes or goes away.
  return (*this)[*at].record();
}

bool ClientIndex::operator==(const ClientIndex& other) const {
  if (size() != other.size()) return false;
  for (size_t i = 0; i < size(); ++i) {
    Entry a = (*this)[i], b = other[i];
    // The four-iterator form of std::equal also compares lengths, so a class list that is a mere
    // prefix of the other does not match.
    if (a.code() != b.code() || a.id() != b.id() || a.full() != b.full() || a.guid() != b.guid() ||
        !std::equal(a.plist().begin(), a.plist().end(), b.plist().begin(), b.plist().end()))
      return false;
  }
  return true;
}

std::string EncodeClientIndex(const ClientIndex& index) { return index.table().Encode(); }

ClientIndex DecodeClientIndex(std::shared_ptr<const std::string> bytes) {
  return ClientIndex(IndexTable::Decode(std::move(bytes)));
}

ClientIndex DecodeClientIndex(std::string bytes) {
  return ClientIndex(IndexTable::Decode(std::move(bytes)));
}

Value IndexToValue(const ClientIndex& index) { return index.table().ToValue(); }

namespace {

[[noreturn]] void Refuse(size_t entry, const std::string& problem) {
  // Entries are counted from 0 in the code but from 1 in the message.
  throw Error("Not a client index: entry " + std::to_string(entry + 1) + " " + problem);
}

std::string_view TextOf(const Value& v, size_t entry, const char* what) {
  if (!v.IsString()) Refuse(entry, std::string("has a ") + what + " that is not a text");
  return v.AsString();
}

}  // namespace

ClientIndex IndexFromValue(const Value& value) {
  if (!value.IsDict()) throw Error("Not a client index: the file holds no dictionary");
  ClientIndex index;
  const auto& items = value.Dict().items();
  for (size_t n = 0; n < items.size(); ++n) {
    const auto& [key, record] = items[n];
    const std::string code(TextOf(key, n, "key"));
    // The count is checked before fields 0 to 3 are indexed below.
    if (!record.IsSequence() || record.Items().size() != 4)
      Refuse(n, "(" + DisplayText(code) + ") is not a record of four fields");
    const std::span<const Value> fields = record.Items();
    ClientRecord r;
    r.id = TextOf(fields[0], n, "code name");
    r.full = TextOf(fields[1], n, "full name");
    r.guid = TextOf(fields[2], n, "GUID");
    if (!fields[3].IsSequence()) Refuse(n, "(" + DisplayText(code) + ") has no list of classes");
    // An empty class list is accepted and leaves plist empty; one element that is not a text
    // rejects the whole index.
    for (const Value& cls : fields[3].Items()) r.plist.emplace_back(TextOf(cls, n, "class code"));
    index.Set(code, std::move(r));
  }
  return index;
}

}  // namespace velmora::clients
